"""Names as Linux has them, through the window: a backslash is a letter of a name, an accent spelled
either way is found, a second clip placed at the first one's frame keeps the first one's sound, and an
output folder that is a link leading nowhere is said to be so."""

import os
import shutil
import subprocess
import unicodedata

from bundled_engine import StudioOnBundledEngine
from editor_support import EditorTestCase, autosaved
from frame_support import click, text_of
from harness import make_png
from library_support import card_css, card_titles, snapshot
from test_library import LibraryPage, place
from webdriver import wait_until

NFD_CAFE = unicodedata.normalize("NFD", "Café.png")
BACKSLASH_CARD = card_css("shots\\keep.png")


def make_clip_with_sound(path, colour, seconds=2):
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"color=c={colour}:s=160x90:r=24:d={seconds}",
         "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path],
        check=True)


class LibraryNames(LibraryPage):
    @classmethod
    def prepare_world(cls, world):
        place(world, "shots\\keep.png", lambda p: make_png(p, "96x54", "orange"), 10)
        place(world, "shots/keep.png", lambda p: make_png(p, "96x54", "teal"), 20)
        place(world, NFD_CAFE, lambda p: make_png(p, "96x54", "navy"), 30)
        place(world, "Cafe.png", lambda p: make_png(p, "96x54", "gray"), 40)

    def test_1_a_name_with_an_accent_spelled_either_way_is_found_as_typed(self):
        self.open_library("4 renders")
        self.search("café")  # typed: one letter é
        self.wait_text("lib-count", lambda t: t == '1 renders matching "café"', "the search")
        self.assertEqual(card_titles(self.app), [NFD_CAFE])
        self.search("")

    def test_2_delete_on_a_name_with_a_backslash_removes_that_file_alone(self):
        self.open_library("4 renders")
        named = self.world.output_file("shots\\keep.png")
        in_folder = self.world.output_file("shots/keep.png")
        wait_until(lambda: self.app.execute(
            "const i = document.querySelector(arguments[0] + ' img'); return i && i.naturalWidth;",
            BACKSLASH_CARD) == 96, what="the picture of shots\\keep.png")
        snapshot(self.app, "LibraryNames.grid")
        self.press(BACKSLASH_CARD + ' button[title="Delete"]')
        wait_until(lambda: self.app._call("GET", "/alert/text"), what="the confirmation")  # noqa: SLF001
        self.app._call("POST", "/alert/accept", {})  # noqa: SLF001
        self.wait_text("lib-count", lambda t: t == "3 renders", "the count after the delete")
        self.assertFalse(os.path.exists(named))
        self.assertTrue(os.path.exists(in_folder))
        self.assertIn("keep.png", card_titles(self.app))


class DanglingOutputLink(StudioOnBundledEngine):
    @classmethod
    def prepare_world(cls, world):
        cls.target = os.path.join(world.elsewhere, "other-disk", "renders")
        os.makedirs(cls.target)
        os.rmdir(world.engine_output)
        os.symlink(cls.target, world.engine_output)
        make_png(os.path.join(cls.target, "a.png"), "96x54", "teal")

    def test_1_a_link_whose_target_went_away_is_told_in_words(self):
        self.show("library")
        self.wait_text("lib-count", lambda t: t == "1 renders", "the listing through the link", timeout=30)
        shutil.rmtree(os.path.dirname(self.target))
        said = (f"The output folder {self.world.engine_output} is missing (it is a link to {self.target}, "
                "which no longer exists).")
        self.show("deliver")
        self.show("library")
        self.wait_text("lib-count", lambda t: t == said, "the Library's sentence", timeout=30)
        snapshot(self.app, "DanglingOutputLink.library")
        click(self.app, '#nav a[data-page="generate"]')
        self.press("#open-folder")
        self.wait_text("render-msg", lambda t: t == said, "Open output folder's sentence", timeout=30)
        self.assertTrue(os.path.islink(self.world.engine_output))
        self.assertFalse(os.path.exists(self.target))


class SecondPlacement(EditorTestCase):
    @classmethod
    def prepare_world(cls, world):
        # Two renders: one named with a backslash, one in the folder of that name.
        cls.named = os.path.join(world.engine_output, "shots\\keep.mp4")
        cls.in_folder = os.path.join(world.engine_output, "shots", "keep.mp4")
        os.makedirs(os.path.dirname(cls.in_folder))
        make_clip_with_sound(cls.named, "orange")
        make_clip_with_sound(cls.in_folder, "teal")

    def rows(self):
        return self.app.execute("return [...document.querySelectorAll('#ed-pool .ed-asset')].map(a => a.title);")

    def test_1_a_second_clip_at_the_first_ones_frame_keeps_the_first_ones_sound(self):
        for path in (self.named, self.in_folder):
            self.app.execute("window.dispatchEvent(new CustomEvent('zorv:output', {detail: {path: arguments[0]}}));",
                             path)
        wait_until(lambda: self.rows() == [self.named, self.in_folder], what="both renders in the pool")
        for index in (0, 1):
            self.app.execute("document.querySelectorAll('#ed-pool .ed-asset')[arguments[0]]"
                             ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));", index)
        saved = wait_until(lambda: (lambda p: p if p and sum(len(t["clips"]) for t in p["tracks"]) == 4 else None)(
            autosaved(self.world)), what="both placements in the autosave")
        self.assertEqual([a["path"] for a in saved["assets"]], [self.named, self.in_folder])
        first, second = (a["id"] for a in saved["assets"])
        on = {t["name"]: [c["assetId"] for c in t["clips"]] for t in saved["tracks"]}
        self.assertEqual(on, {"V1": [first], "V2": [second], "A1": [first], "A2": [second]})
        self.assertEqual(text_of(self.app, "ed-pool").count("keep.mp4"), 2)
