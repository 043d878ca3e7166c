"""The Library on the bundled engine: renders listed as cards with thumbnails, search, project filter and
paging, delete with its recipe, hostile files in the output folder (Upscale on a name that is not UTF-8), the lightbox's export and result tools on a render in a project folder,
the fill panel's inpaint and extend, and the 3D viewer with its looks and its release on close."""

import base64
import hashlib
import json
import os
import subprocess
from pathlib import Path

from bundled_engine import StudioOnBundledEngine, probe
from frame_support import click, text_of
from generate_support import open_generate, shown
from harness import make_png, make_video, web_processes
from keyboard_support import ESCAPE, press, type_text
from library_support import card_css, card_titles, hover, lightbox_shown, open_card, snapshot, stroke
from webdriver import wait_until

CARDS = "return document.querySelectorAll('#grid .lib-card').length;"
LOADED_THUMBS = "return [...document.querySelectorAll('#grid .lib-card img')].filter(i => !i.hidden && i.naturalWidth > 0).length;"
ASKED_THUMBS = "return [...document.querySelectorAll('#grid .lib-card img')].filter(i => i.getAttribute('src')).length;"


def picture_size(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    stream = json.loads(out)["streams"][0]
    return stream["width"], stream["height"]


def make_subject(path):
    """A picture with an obvious subject: an orange box on a flat teal ground."""
    subprocess.run(["convert", "-size", "320x240", "xc:teal", "-fill", "orange", "-draw", "rectangle 110,70 210,170",
                    path], check=True)


def place(world, relative, make, age):
    """A fixture file below the engine output folder, `age` seconds old, so the listing's order is known."""
    path = os.path.join(world.engine_output, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    make(path)
    stamp = 1_700_000_000 - age
    os.utime(path, (stamp, stamp))
    return path


class LibraryPage(StudioOnBundledEngine):
    def open_library(self, count_text):
        self.show("library")
        self.wait_text("lib-count", lambda t: t == count_text, f"the count {count_text}", timeout=30)

    def search(self, text):
        if text:
            self.type_into("lib-search", text)
            return
        element = self.app.find("#lib-search")
        self.app._call("POST", f"/element/{element}/clear", {})  # noqa: SLF001
        self.app.execute("document.getElementById('lib-search').dispatchEvent(new Event('input'));")

    def run_tool(self, button, label):
        click(self.app, f"#{button}")
        return self.wait_text("lb-name", lambda t: t.startswith(f"{label} done → ") or " failed: " in t,
                              f"{label} to finish", timeout=180).split(" → ", 1)[1]


class LibraryBrowsing(LibraryPage):
    @classmethod
    def prepare_world(cls, world):
        for i in range(47):
            place(world, f"render_{i:03d}.png", lambda p, i=i: make_png(p, "96x54", f"rgb({i * 5},90,160)"), i)
        place(world, "projects/Trip/shots/Beach_day.png", lambda p: make_png(p, "96x54", "orange"), 100)
        place(world, "projects/Trip2/beach_night.png", lambda p: make_png(p, "96x54", "navy"), 101)
        with open(os.path.join(world.engine_output, "render_000.png.zorv.json"), "w") as f:
            f.write('{"app": "Tolvane 2.0.0-alpha.3"}')
        # A recipe far beyond what any recipe holds (sparse: it costs no disk).
        with open(os.path.join(world.engine_output, "render_001.png.zorv.json"), "w") as f:
            f.truncate(300 << 20)

    def test_1_forty_nine_renders_page_by_48_and_search_and_project_narrow_them(self):
        self.open_library("49 renders")
        self.assertEqual(self.app.execute(CARDS), 48)
        self.assertTrue(shown(self.app, "lib-more"))
        self.assertEqual(card_titles(self.app)[:2], ["render_000.png", "render_001.png"])
        wait_until(lambda: self.app.execute(LOADED_THUMBS) >= 8, what="the first thumbnails")
        # Cards far below the view have not asked for theirs.
        self.assertLess(self.app.execute(ASKED_THUMBS), 48)
        snapshot(self.app, "LibraryBrowsing.grid")
        self.press("#lib-more")
        wait_until(lambda: self.app.execute(CARDS) == 49, what="the 49th card")
        self.assertFalse(shown(self.app, "lib-more"))

        self.search("BEACH")
        self.wait_text("lib-count", lambda t: t == '2 renders matching "BEACH"', "the search count")
        self.assertEqual(card_titles(self.app), ["Beach_day.png", "beach_night.png"])
        self.assertEqual(self.app.execute("return [...document.querySelectorAll('#grid .lib-folder')].map(f => f.textContent);"),
                         ["shots", "Trip2"])
        self.search("")
        # The project list is drawn from the listing; the option is added when no list is drawn yet.
        self.app.execute("const s = document.getElementById('lib-project');"
                         "if (!s.querySelector('option[value=\"Trip\"]')) s.append(new Option('Trip', 'Trip'));")
        self.choose("lib-project", "Trip")
        self.wait_text("lib-count", lambda t: t == "1 renders", "the project count")
        self.assertEqual(card_titles(self.app), ["Beach_day.png"])
        snapshot(self.app, "LibraryBrowsing.project")
        self.choose("lib-project", "")

    def test_2_delete_asks_first_and_removes_the_file_with_its_recipe(self):
        self.open_library("49 renders")
        path = self.world.output_file("render_000.png")
        self.press(card_css("render_000.png") + ' button[title="Delete"]')
        wait_until(lambda: self.app._call("GET", "/alert/text"), what="the confirmation")  # noqa: SLF001
        self.assertEqual(self.app._call("GET", "/alert/text"), "Delete render_000.png? This cannot be undone.")  # noqa: SLF001
        self.app._call("POST", "/alert/accept", {})  # noqa: SLF001
        self.wait_text("lib-count", lambda t: t == "48 renders", "the count after the delete")
        self.assertNotIn("render_000.png", card_titles(self.app))
        self.assertFalse(os.path.exists(path))
        self.assertFalse(os.path.exists(path + ".zorv.json"))
        self.assertFalse(lightbox_shown(self.app))

    def test_3_a_recipe_too_large_to_read_is_said_in_the_lightbox_at_once(self):
        self.open_library("48 renders")
        open_card(self.app, "render_001.png")
        reason = self.wait_text("lb-recipe", lambda t: t != "", "the recipe line", timeout=10)
        self.assertEqual(reason, "The recipe beside this file cannot be read: "
                                 "render_001.png.zorv.json is too large: 300 MiB, more than the 4 MiB allowed")
        self.assertTrue(shown(self.app, "lb-recipe"))
        self.assertFalse(shown(self.app, "lb-recreate"))
        snapshot(self.app, "LibraryBrowsing.recipe_too_large")
        press(self.app, ESCAPE)


class LibraryLightbox(LibraryPage):
    @classmethod
    def prepare_world(cls, world):
        place(world, "clip.mp4", lambda p: make_video(p, seconds=2), 10)
        place(world, "projects/Trip/still.png", make_subject, 20)

    def test_1_a_render_on_generate_appears_in_the_library_with_its_thumbnail(self):
        open_generate(self.app)
        self.type_into("prompt", "a red kite over the dunes")
        click(self.app, "#generate")
        self.wait_text("prog-text", lambda t: t.startswith("Done · "), "the render", timeout=240)
        self.show("library")
        wait_until(lambda: (card_titles(self.app) or [""])[0].startswith("Zorv_"), what="the render's card")
        wait_until(lambda: self.app.execute(
            "const i = document.querySelector('#grid .lib-card img'); return !i.hidden && i.naturalWidth > 0;"),
            what="its thumbnail")
        self.assertEqual(text_of(self.app, "lib-count"), "3 renders")
        snapshot(self.app, "LibraryLightbox.after_render")

    def test_2_a_clip_previews_on_hover_and_exports_through_the_review_at_1440p(self):
        self.open_library_any()
        preview = "const v = document.querySelector(arguments[0] + ' video');" \
                  "return [v.hidden, v.getAttribute('src') || '', v.paused];"
        hover(self.app, card_css("clip.mp4"))
        wait_until(lambda: (lambda p: not p[0] and p[1].endswith("clip.mp4#t=0.5") and not p[2])(
            self.app.execute(preview, card_css("clip.mp4"))), what="the hover preview playing")
        hover(self.app, "#library .page-title")
        # Leaving drops the source: each loaded clip would hold a media pipeline.
        wait_until(lambda: self.app.execute(preview, card_css("clip.mp4"))[:2] == [True, ""], what="the preview dropped")
        open_card(self.app, "clip.mp4")
        self.assertTrue(shown(self.app, "lb-export"))
        self.choose("exp-size", "1440")
        click(self.app, "#lb-export")
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal input[type=checkbox]');"),
                   what="the review")
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal-buttons button:last-child")
        name = self.wait_text("lb-name", lambda t: t.startswith(("Exported → ", "Export failed")), "the export",
                              timeout=180).split(" → ", 1)[1]
        exported = os.path.join(self.world.engine_output, "exports", name)
        info = probe(exported)
        self.assertEqual((info["codec"], info["height"]), ("h264", 1440))
        self.assertAlmostEqual(info["duration"], 2, delta=0.3)
        self.assertEqual(text_of(self.app, "lb-export"), "Export")
        snapshot(self.app, "LibraryLightbox.exported")
        press(self.app, ESCAPE)
        wait_until(lambda: not lightbox_shown(self.app), what="Escape to close the lightbox")
        self.assertTrue(self.app.execute("const v = document.getElementById('lb-video'); return v.paused && !v.getAttribute('src');"))

    def test_3_tools_run_on_a_render_in_a_project_folder_and_their_results_join_the_grid(self):
        self.open_library_any()
        open_card(self.app, "still.png")
        self.assertFalse(shown(self.app, "lb-export"))
        self.assertFalse(shown(self.app, "lb-smooth"))
        cutout = self.run_tool("lb-cutout", "Cut out")
        self.assertTrue(cutout.startswith("still_cutout_"), cutout)
        self.assertEqual(picture_size(self.world.output_file(cutout)), (320, 240))
        wait_until(lambda: cutout in card_titles(self.app), what="the cut-out's card")
        depth = self.run_tool("lb-depth", "Depth")
        self.assertTrue(os.path.isfile(self.world.output_file(depth)))
        self.assertEqual(text_of(self.app, "lb-depth"), "Depth")
        self.choose("enh-scale", "3")
        upscaled = self.run_tool("lb-upscale", "Upscale")
        self.assertEqual(picture_size(self.world.output_file(upscaled)), (960, 720))
        self.assertTrue(lightbox_shown(self.app))
        snapshot(self.app, "LibraryLightbox.tools")
        press(self.app, ESCAPE)

    def open_library_any(self):
        self.show("library")
        wait_until(lambda: "clip.mp4" in card_titles(self.app), what="the fixtures listed")


class LibraryHostileFiles(LibraryPage):
    """What a user or a tool may leave in the output folder: a FIFO named like a picture, links out of
    the folder (one to "/"), and names that are not UTF-8 (Latin-1 bytes) beside the names they would
    read as with U+FFFD."""

    @classmethod
    def prepare_world(cls, world):
        place(world, "plain.png", lambda p: make_png(p, "96x54", "teal"), 10)
        place(world, "caf\udce9.png", lambda p: make_png(p, "96x54", "orange"), 20)
        place(world, "caf\ufffd.png", lambda p: make_png(p, "48x27", "navy"), 25)
        for name, prompt in (("caf\udce9.png", "an orange box"), ("caf\ufffd.png", "a navy ground")):
            with open(world.output_file(name + ".zorv.json"), "w", encoding="utf-8") as f:
                json.dump({"preset": {"label": "Portrait"}, "prompt": prompt, "format": "Square", "length": "Still"}, f)
        place(world, "clip\udcff.mp4", lambda p: make_video(p, seconds=1), 30)
        place(world, "clip\udcfe.mp4", lambda p: make_video(p, seconds=1), 40)
        os.mkfifo(world.output_file("fifo.png"))
        os.symlink("/", world.output_file("root"))
        make_png(os.path.join(world.elsewhere, "outside.png"))
        os.symlink(world.elsewhere, world.output_file("away"))
        os.symlink(os.path.join(world.elsewhere, "outside.png"), world.output_file("linked.png"))

    def test_1_only_the_real_renders_are_listed_shown_with_their_thumbnails_opened_and_deleted(self):
        self.open_library("5 renders")
        self.assertEqual(card_titles(self.app),
                         ["plain.png", "caf\\xE9.png", "caf\ufffd.png", "clip\\xFF.mp4", "clip\\xFE.mp4"])
        wait_until(lambda: self.app.execute(LOADED_THUMBS) == 5, what="every thumbnail, the clips' made by ffmpeg")
        snapshot(self.app, "LibraryHostileFiles.grid")

        # Each name opens its own picture and recipe: the look-alikes differ in size and prompt.
        for name, width, prompt in (("caf\\xE9.png", 96, "an orange box"), ("caf\ufffd.png", 48, "a navy ground")):
            open_card(self.app, name)
            wait_until(lambda w=width: self.app.execute("return document.getElementById('lb-image').naturalWidth;") == w,
                       what=f"{name} in the lightbox")
            self.wait_text("lb-recipe", lambda t, p=prompt: t.endswith(p), f"the recipe of {name}", timeout=10)
            press(self.app, ESCAPE)
            wait_until(lambda: not lightbox_shown(self.app), what="the lightbox closed")
        open_card(self.app, "plain.png")
        # The media server answers a FIFO at once, and the window goes on answering.
        self.app.execute("const i = new Image(); window.fifoAnswer = '';"
                         "i.onload = () => { window.fifoAnswer = 'loaded'; };"
                         "i.onerror = () => { window.fifoAnswer = 'refused'; };"
                         "i.src = document.getElementById('lb-image').src.replace(/[^/]*$/, 'fifo.png');")
        wait_until(lambda: self.app.execute("return window.fifoAnswer;") == "refused", what="the FIFO refused")
        press(self.app, ESCAPE)
        wait_until(lambda: not lightbox_shown(self.app), what="the lightbox closed")

        self.press(card_css("clip\\xFF.mp4") + ' button[title="Delete"]')
        asked = wait_until(lambda: self.app._call("GET", "/alert/text"), what="the confirmation")  # noqa: SLF001
        self.assertEqual(asked, "Delete clip\\xFF.mp4? This cannot be undone.")
        self.app._call("POST", "/alert/accept", {})  # noqa: SLF001
        self.wait_text("lib-count", lambda t: t == "4 renders", "the count after the delete")
        self.assertEqual(card_titles(self.app), ["plain.png", "caf\\xE9.png", "caf\ufffd.png", "clip\\xFE.mp4"])
        self.assertFalse(os.path.exists(self.world.output_file("clip\udcff.mp4")))
        for kept in ("clip\udcfe.mp4", "caf\udce9.png", "caf\ufffd.png"):
            self.assertTrue(os.path.exists(self.world.output_file(kept)), kept)

    def test_2_upscale_acts_on_exactly_the_named_picture_and_its_result_joins_the_grid(self):
        self.show("library")
        for name, stem, width in (("caf\\xE9.png", "caf\udce9", 96), ("caf\ufffd.png", "caf\ufffd", 48)):
            open_card(self.app, name)
            result = self.run_tool("lb-upscale", "Upscale")
            made = [n for n in os.listdir(self.world.engine_output) if n.startswith(stem + "_upscale2x_")]
            self.assertEqual(len(made), 1, made)
            self.assertEqual(result, made[0].replace("\udce9", "\\xE9"))
            self.assertEqual(picture_size(self.world.output_file(made[0]))[0], 2 * width)
            wait_until(lambda r=result: r in card_titles(self.app), what=f"the card of {result}")
            press(self.app, ESCAPE)
            wait_until(lambda: not lightbox_shown(self.app), what="the lightbox closed")


class LibraryDamagedFiles(LibraryPage):
    @classmethod
    def prepare_world(cls, world):
        place(world, "gone.png", lambda p: make_png(p, "96x54", "teal"), 10)
        place(world, "broken.png", lambda p: Path(p).write_bytes(b"\x89PNG\r\n\x1a\nnot a picture"), 20)

    def test_1_a_vanished_file_loses_its_card_and_a_corrupt_picture_shows_a_placeholder(self):
        self.open_library("2 renders")
        wait_until(lambda: self.app.execute("return document.querySelector(arguments[0]).classList.contains('unreadable');",
                                            card_css("broken.png")), what="the corrupt picture's placeholder")
        os.remove(self.world.output_file("gone.png"))
        self.press(card_css("gone.png") + ' button[title="Delete"]')
        wait_until(lambda: self.app._call("GET", "/alert/text"), what="the confirmation")  # noqa: SLF001
        self.app._call("POST", "/alert/accept", {})  # noqa: SLF001
        # Coming back from the confirmation may read the folder again, and that can drop the card before
        # the delete's own answer puts up its note.
        self.wait_text("lib-msg", lambda t: t == "gone.png was already gone from the output folder; its card is removed.",
                       "the note on the card removed")
        self.assertEqual(text_of(self.app, "lib-count"), "1 renders")
        self.assertEqual(card_titles(self.app), ["broken.png"])
        self.assertFalse(shown(self.app, "lib-more"))
        snapshot(self.app, "LibraryDamagedFiles.grid")
        self.type_into("lib-search", "b")
        self.assertEqual(text_of(self.app, "lib-msg"), "")


class LibraryFollowsTheFolder(LibraryPage):
    """Files removed and added by another program while the Library is open, and a name with an override."""

    OVERRIDDEN = "Holiday\u202egpj.exe.png"

    @classmethod
    def prepare_world(cls, world):
        for i in range(12):
            place(world, f"render_{i:03d}.png", lambda p: make_png(p, "96x54", "teal"), 10 + i)
        place(world, cls.OVERRIDDEN, lambda p: make_png(p, "96x54", "orange"), 100)

    def window_comes_back(self):
        """The window minimised and brought back, as after working in a file manager."""
        window = wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tolvane$"],
                                                   capture_output=True, text=True).stdout.split(), what="the window")[0]
        subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)

    def test_1_cards_follow_the_folder_and_a_lightbox_on_a_file_gone_says_so(self):
        self.open_library("13 renders")
        card = card_css(self.OVERRIDDEN)
        self.assertEqual(self.app.execute("const t = document.querySelector(arguments[0] + ' .lib-title');"
                                          "return [t.title, getComputedStyle(t).unicodeBidi];", card),
                         [self.OVERRIDDEN, "isolate"])
        self.assertEqual(self.app.execute("return document.querySelector(arguments[0] + ' .lib-open')"
                                          ".getAttribute('aria-label');", card), f"Play \u2068{self.OVERRIDDEN}\u2069")
        open_card(self.app, "render_003.png")
        for i in range(5):
            os.remove(self.world.output_file(f"render_{i:03d}.png"))
        for i in range(3):
            place(self.world, f"new_{i}.png", lambda p: make_png(p, "96x54", "navy"), i)
        self.window_comes_back()
        self.wait_text("lb-name", lambda t: t == "render_003.png is no longer in the output folder.",
                       "the lightbox to say its file is gone", timeout=15)
        self.assertFalse(shown(self.app, "lb-tools"))
        self.assertEqual(text_of(self.app, "lib-count"), "11 renders")
        self.assertEqual(card_titles(self.app), ["new_0.png", "new_1.png", "new_2.png"]
                         + [f"render_{i:03d}.png" for i in range(5, 12)] + [self.OVERRIDDEN])
        snapshot(self.app, "LibraryFollowsTheFolder.gone_in_lightbox")
        press(self.app, ESCAPE)
        # Refresh reads the folder again on demand.
        os.remove(self.world.output_file("new_1.png"))
        self.press("#lib-refresh")
        self.wait_text("lib-count", lambda t: t == "10 renders", "the count after Refresh", timeout=15)
        self.assertNotIn("new_1.png", card_titles(self.app))


def ffmpeg_picture(path, source, *codec):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, *codec, path], check=True)


class LibraryCameraFiles(LibraryPage):
    """Files named as cameras and phones name them, an animated GIF, and a picture far too large to be
    decoded whole on the page."""

    @classmethod
    def prepare_world(cls, world):
        place(world, "DCIM/IMG_0001.MOV", lambda p: make_video(p, seconds=1), 10)
        place(world, "DCIM/PHOTO.JPG", lambda p: make_png(p, "96x54", "teal"), 20)
        place(world, "scan.jpeg", lambda p: make_png(p, "96x54", "orange"), 30)
        place(world, "moving.gif", lambda p: ffmpeg_picture(p, "testsrc2=s=96x54:r=5:d=1"), 40)
        place(world, "huge.png", lambda p: ffmpeg_picture(p, "color=c=teal:s=8000x8000", "-frames:v", "1"), 50)

    def card_picture_width(self, name):
        return self.app.execute("const i = document.querySelector(arguments[0] + ' img');"
                                "return !i.hidden && i.naturalWidth;", card_css(name))

    def test_1_camera_names_are_listed_and_a_huge_picture_is_shown_as_copies(self):
        self.open_library("5 renders")
        self.assertEqual(card_titles(self.app), ["IMG_0001.MOV", "PHOTO.JPG", "scan.jpeg", "moving.gif", "huge.png"])
        wait_until(lambda: self.app.execute(LOADED_THUMBS) == 5, timeout=60, what="every card's picture")
        # The huge picture's card is the program's copy, 480 pixels wide, not the file scaled down.
        self.assertEqual(self.card_picture_width("huge.png"), 480)
        snapshot(self.app, "LibraryCameraFiles.grid")
        open_card(self.app, "huge.png")
        wait_until(lambda: self.app.execute("return document.getElementById('lb-image').naturalWidth;") == 2160,
                   timeout=60, what="the screen-size copy in the lightbox")
        for pid in web_processes(self.app.driver.programs()[0]):
            if not Path(f"/proc/{pid}/comm").read_text().startswith("WebKitWebProces"):
                continue
            status = Path(f"/proc/{pid}/status").read_text().splitlines()
            peak = next(line.split()[1] for line in status if line.startswith("VmHWM:"))
            print(f"web process peak memory with the 64-megapixel picture shown: {int(peak) // 1024} MiB")
        press(self.app, ESCAPE)
        # Deliver picks its sources from the same listing.
        self.show("deliver")
        self.assertIn(["IMG_0001.MOV", "DCIM/IMG_0001.MOV"], self.listed("dl-src"))


class LibraryFillAndModels(LibraryPage):
    @classmethod
    def prepare_world(cls, world):
        place(world, "projects/Trip/scene.png", make_subject, 10)

    def panel_status(self, predicate, what):
        return wait_until(lambda: (lambda t: t if t and predicate(t) else None)(
            self.app.execute("const s = document.querySelector('.fill-card .status-line'); return s && s.textContent;")),
            timeout=180, what=what)

    def open_panel(self, button):
        click(self.app, f"#{button}")
        wait_until(lambda: self.app.execute("const i = document.querySelector('.fill-picture');"
                                            "return !!i && i.complete && i.naturalWidth > 0;"),
                   what="the panel's picture from the project folder")

    def test_1_inpaint_a_stroke_and_extend_by_10_px(self):
        self.show("library")
        wait_until(lambda: "scene.png" in card_titles(self.app), what="the fixture listed")
        open_card(self.app, "scene.png")
        self.open_panel("lb-inpaint")
        start = ".fill-card .fill-bar button.primary"
        click(self.app, start)
        self.panel_status(lambda t: t == "Say what should appear in the painted area.", "the prompt asked for")
        type_text(self.app, ".fill-prompt", "a white sailboat")
        click(self.app, start)
        self.panel_status(lambda t: t == "Paint the area to change first.", "the mask asked for")
        stroke(self.app, ".fill-paint", [(0.3, 0.5), (0.45, 0.5), (0.6, 0.55)])
        snapshot(self.app, "LibraryFillAndModels.painted")
        click(self.app, start)
        result = self.panel_status(lambda t: t.startswith(("Done → ", "Failed: ")), "the inpaint").split(" → ", 1)[1]
        self.assertEqual(picture_size(self.world.output_file(result)), (320, 240))
        wait_until(lambda: result in card_titles(self.app), what="the inpainted card")
        click(self.app, ".fill-head button")
        self.assertIsNone(self.app.execute("return document.querySelector('.fill-overlay');"))

        self.open_panel("lb-extend")
        for label, value in (("Left", "7"), ("Top", "0"), ("Right", "0"), ("Bottom", "0")):
            type_text(self.app, f'.fill-bar input[aria-label="{label}"]', value)
        click(self.app, start)
        self.panel_status(lambda t: t == "Add pixels on at least one side.", "7 px rounded to none")
        type_text(self.app, '.fill-bar input[aria-label="Left"]', "0")
        type_text(self.app, '.fill-bar input[aria-label="Right"]', "10")
        click(self.app, start)
        result = self.panel_status(lambda t: t.startswith(("Done → ", "Extend picture failed")), "the extend").split(" → ", 1)[1]
        self.assertEqual(picture_size(self.world.output_file(result)), (336, 240))
        snapshot(self.app, "LibraryFillAndModels.extended")

        for typed, said in (("5000", "Use a whole number from 0 to 1024."), ("abc", "“abc” is not a number."),
                            ("-16", "Use a whole number from 0 to 1024."), ("1.5.0", "“1.5.0” is not a number.")):
            type_text(self.app, '.fill-bar input[aria-label="Right"]', typed)
            click(self.app, start)
            self.panel_status(lambda t, s=said: t == f"Right: {s}", f"{typed} refused")
        # Borders wider than the picture: the engine's ffmpeg refuses them in several lines of its own.
        type_text(self.app, '.fill-bar input[aria-label="Right"]', "1024")
        click(self.app, start)
        self.panel_status(lambda t: t == "Extend picture failed; the engine's reason is in the app log, logs/zorv-ai.log.", "one sentence")
        press(self.app, ESCAPE)
        wait_until(lambda: self.app.execute("return !document.querySelector('.fill-overlay');"), what="Escape on the panel")
        self.assertTrue(lightbox_shown(self.app))
        press(self.app, ESCAPE)
        wait_until(lambda: not lightbox_shown(self.app), what="the next Escape on the lightbox")

    def test_2_a_3d_result_opens_the_viewer_whose_looks_switch_and_whose_close_releases_it(self):
        if not lightbox_shown(self.app):
            self.show("library")
            wait_until(lambda: "scene.png" in card_titles(self.app), what="the fixture listed")
            open_card(self.app, "scene.png")
        click(self.app, "#lb-shape")
        message = wait_until(lambda: self.app.execute(
            "const m = document.querySelector('.viewer-overlay .viewer-msg');"
            "return m && m.textContent.endsWith('triangles') ? m.textContent : null;"), timeout=180, what="the model")
        self.assertRegex(message, r"^[\d,]+ triangles$")
        self.assertEqual(self.app.execute("return document.querySelector('.viewer-overlay').getAttribute('aria-label');"),
                         "3D model " + text_of(self.app, "lb-name").split(" → ", 1)[1])
        looks = {}
        for look in ("shaded", "wire", "normal"):
            self.app.execute("const s = document.querySelector('.viewer-overlay select'); s.value = arguments[0];"
                             "s.dispatchEvent(new Event('change'));", look)
            self.app.execute_async("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
            looks[look] = hashlib.sha256(base64.b64decode(self.app._call("GET", "/screenshot"))).hexdigest()  # noqa: SLF001
            snapshot(self.app, f"LibraryFillAndModels.look_{look}")
        self.assertEqual(len(set(looks.values())), 3, "each look draws differently")

        self.app.execute("window.__viewerCanvas = document.querySelector('.viewer-overlay canvas');")
        press(self.app, ESCAPE)
        wait_until(lambda: self.app.execute("return !document.querySelector('.viewer-overlay');"), what="the viewer closed")
        self.assertTrue(self.app.execute("const gl = window.__viewerCanvas.getContext('webgl2');"
                                         "return !window.__viewerCanvas.isConnected && (!gl || gl.isContextLost());"))
        self.assertTrue(lightbox_shown(self.app), "Escape closes only the viewer above the lightbox")
        press(self.app, ESCAPE)
        wait_until(lambda: not lightbox_shown(self.app), what="the lightbox closed")

        model = wait_until(lambda: next((t for t in card_titles(self.app) if t.endswith(".glb")), None),
                           what="the model's card")
        self.press(card_css(model))
        wait_until(lambda: self.app.execute("return document.querySelectorAll('.viewer-overlay').length;") == 1,
                   what="the viewer from the card")
        self.assertFalse(lightbox_shown(self.app))
        click(self.app, ".viewer-bar button")
        wait_until(lambda: self.app.execute("return !document.querySelector('.viewer-overlay');"), what="Close")
