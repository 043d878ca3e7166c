"""The Generate page's controls through the real program: the default engine's built-in presets, and the
ComfyUI mode's workflow presets against the stand-in (preset cards, their check, a mask painted)."""

import json
import os
import struct
import sys
import unittest

from frame_support import click, settle, studio_shown, text_of, wait_for_studio
from generate_support import (choose, drop_file, mode_buttons, open_generate, paint_stroke, shown, type_into)
from harness import ROOT, ProgramTestCase
from shared_fixtures import FIXTURES, needs_fixtures
from test_comfy_start import ComfyProgram
from webdriver import wait_until

ARTIFACTS = os.path.join(ROOT, "tests", "artifacts", "e2e")


class GenerateStandalone(ProgramTestCase):
    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def setUp(self):
        open_generate(self.app)

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    def test_1_mode_bar_counts_the_built_in_presets_and_the_first_runnable_one_is_current(self):
        self.assertEqual(mode_buttons(self.app), [
            ["Text to Image", "1", False, True],
            ["Image to Image", "1", False, False],
            ["Text to Video", "1", False, False],
            ["Image to Video", "1", False, False],
            ["Video to Video", "0", True, False],
        ])
        self.assertEqual(text_of(self.app, "page-title"), "Text to Image")
        self.assertEqual(self.app.execute("return document.getElementById('generation-source').value;"), "native")
        self.assertTrue(shown(self.app, "native-quality-wrap"))
        self.assertFalse(shown(self.app, "native-length-wrap"))
        self.assertFalse(shown(self.app, "source-pane"))
        self.assertFalse(shown(self.app, "describe"))
        self.assertTrue(text_of(self.app, "run-meta").startswith("Text to Image, 1024×1024 as saved"))
        self.assertNotEqual(self.app.execute("return document.getElementById('prompt').value;"), "")
        self.assertEqual(self.app.execute("return [...document.querySelectorAll('#film option')].map(o => o.textContent);")[0],
                         "Kodak Vision3 500T")

    def test_2_a_video_model_moves_to_text_to_video_and_offers_the_clip_length(self):
        choose(self.app, "native-model", "wan-2.2")
        self.assertEqual(text_of(self.app, "page-title"), "Text to Video")
        self.assertTrue(shown(self.app, "native-length-wrap"))
        self.assertFalse(shown(self.app, "length-row"))  # the clip length is the one length control
        self.assertFalse(shown(self.app, "format-row"))
        self.assertTrue(self.app.execute("return document.getElementById('native-enhance').disabled;"))
        self.assertEqual(self.app.execute("return document.querySelector('#native-quality option').textContent;"),
                         "Best — 30 steps with guidance")
        self.assertEqual(text_of(self.app, "result-empty"), "Video appears here")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateStandalone.text_to_video.png"))
        choose(self.app, "native-model", "flux3-klein")
        self.assertEqual(text_of(self.app, "page-title"), "Text to Image")

    def test_3_a_shot_chip_toggles_its_term_in_the_prompt(self):
        type_into(self.app, "prompt", "A lighthouse, dusk, ")
        click(self.app, "#shot-details > summary")
        chip = '#shot-body button[data-term="close-up"]'
        click(self.app, chip)
        prompt = lambda: self.app.execute("return document.getElementById('prompt').value;")  # noqa: E731
        self.assertEqual(prompt(), "A lighthouse, dusk, close-up")
        self.assertEqual(self.app.execute("return document.querySelector(arguments[0]).getAttribute('aria-pressed');", chip), "true")
        self.assertEqual(text_of(self.app, "shot-count"), "2")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateStandalone.shot_builder.png"))
        click(self.app, chip)
        self.assertEqual(prompt(), "A lighthouse, dusk")
        self.assertEqual(text_of(self.app, "shot-count"), "1")
        click(self.app, "#shot-details > summary")

    def test_4_an_image_preset_previews_a_dropped_png_and_refuses_a_clip(self):
        click(self.app, '#mode-bar button[data-kind="Image to Image"]')
        self.assertEqual(text_of(self.app, "page-title"), "Image to Image")
        self.assertTrue(shown(self.app, "drop"))
        self.assertEqual(self.app.execute("return document.getElementById('drop').getAttribute('aria-label');"),
                         "Choose source image")
        drop_file(self.app, "#drop", "still.png", "image/png")
        wait_until(lambda: self.app.execute("const i = document.getElementById('src-img');"
                                            "return !i.hidden && i.complete && i.naturalWidth === 640;"), what="the preview")
        self.assertFalse(shown(self.app, "drop-hint"))
        drop_file(self.app, "#drop", "clip.mp4", "video/mp4")
        self.assertEqual(text_of(self.app, "error"),
                         "This preset needs a still image. Switch to Video to Video for clips.")
        self.assertTrue(self.app.execute("return !document.getElementById('src-img').hidden;"))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateStandalone.image_to_image.png"))

    def test_5_a_refusal_shows_where_the_user_looks_and_a_file_that_is_no_picture_is_refused(self):
        # The window's size and the page's scroll are put back for the tests after this one.
        rect = self.app.window_rect()
        self.addCleanup(self.app.set_window_rect, width=rect["width"], height=rect["height"])
        self.addCleanup(self.app.execute, "document.getElementById('mode-bar').scrollIntoView({block: 'start'});")
        self.app.set_window_rect(width=1280, height=880)
        click(self.app, '#mode-bar button[data-kind="Image to Image"]')
        drop_file(self.app, "#drop", "still.png", "image/png")
        wait_until(lambda: shown(self.app, "src-img"), what="the still taken")
        in_view = ("const r = document.getElementById('error').getBoundingClientRect();"
                   "return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;")
        # Scrolled to the controls' end, then a clip dropped: the refusal comes into view.
        self.app.execute("document.getElementById('open-folder').scrollIntoView({block: 'end'});")
        drop_file(self.app, "#drop", "clip.mp4", "video/mp4")
        self.assertEqual(text_of(self.app, "error"), "This preset needs a still image. Switch to Video to Video for clips.")
        wait_until(lambda: self.app.execute(in_view), what="the refusal in view")
        drop_file(self.app, "#drop", "notes.txt", "text/plain")
        wait_until(lambda: text_of(self.app, "error") ==
                   "notes.txt is not a picture that can be read; use a PNG, JPEG or WebP image.", what="the text file refused")
        # A header that says 20000 × 20000 is refused by its size before anything decodes it.
        huge = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I4sII", 13, b"IHDR", 20000, 20000) + bytes(5))
        drop_file(self.app, "#drop", "huge.png", "image/png", data=huge)
        wait_until(lambda: text_of(self.app, "error") ==
                   "huge.png is 20000 × 20000 pixels (400 megapixels), more than the 50 megapixels a picture may "
                   "have here; scale it down first.", what="the huge picture refused")
        self.assertTrue(self.app.execute(in_view))
        self.assertTrue(self.app.execute("return document.getElementById('src-img').naturalWidth === 640;"))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateStandalone.refused_text_file.png"))
        for width, height in ((1280, 880), (1024, 768), (1920, 1080)):
            self.app.set_window_rect(width=width, height=height)
            settle(self.app)
            wide = self.app.execute("return [...document.querySelectorAll('html, body, #app, #app > section.page.on')]"
                                    ".filter(e => e.scrollWidth > e.clientWidth).map(e => e.id || e.tagName);")
            self.assertEqual(wide, [], f"sideways scrolling at {width}×{height}")

    def test_6_a_fixed_seed_survives_a_restart(self):
        click(self.app, '#mode-bar button[data-kind="Text to Video"]')
        if self.app.execute("return document.querySelector('.p-tune').classList.contains('folded');"):
            click(self.app, ".p-tune .panel-title")
        click(self.app, "#adv-details > summary")
        self.app.execute("const s = document.querySelector('#advanced select[aria-label=Seed]'); s.value = 'fixed';"
                         "s.dispatchEvent(new Event('change', {bubbles: true}));")
        set_seed = ("const v = document.querySelector('#advanced input[aria-label=\"Seed value\"]');"
                    "v.value = arguments[0]; v.dispatchEvent(new Event('change', {bubbles: true}));"
                    "const n = document.getElementById(v.getAttribute('aria-describedby')); return n.hidden ? '' : n.textContent;")
        self.assertEqual(self.app.execute(set_seed, "777"), "")
        # A seed beyond what every reader takes is refused beside the field, and the one before stays.
        self.assertEqual(self.app.execute(set_seed, "123456789012345678901"),
                         f"Use a whole number from 0 to {2 ** 53 - 1}. Not changed: it stays 777.")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateStandalone.advanced_seed.png"))
        stored = json.loads(self.app.execute("return localStorage.getItem('zorv.tol.ov.native:Text to Video');"))
        self.assertEqual(stored["seedMode"], "fixed")
        self.assertEqual(stored["seed"], 777)

        type(self).stop_program()
        type(self).start_program()
        open_generate(self.app)
        click(self.app, '#mode-bar button[data-kind="Text to Video"]')
        seed = self.app.execute("const v = document.querySelector('#advanced input[aria-label=\"Seed value\"]');"
                                "const s = document.querySelector('#advanced select[aria-label=Seed]');"
                                "return [s.value, v.value, v.hidden];")
        self.assertEqual(seed, ["fixed", "777", False])


def mask_workflow():
    """The default text-to-image graph with a source picture and a mask picture loaded beside it."""
    with open(os.path.join(FIXTURES, "ui", "default.json"), encoding="utf-8") as f:
        wf = json.load(f)
    next(n for n in wf["nodes"] if n["id"] == 6)["title"] = "Positive Prompt"
    for node_id, title in ((30, "Source picture"), (31, "Mask - PNG with alpha")):
        wf["nodes"].append({"id": node_id, "type": "LoadImage", "title": title, "pos": [0, 0], "mode": 0,
                            "inputs": [], "outputs": [], "widgets_values": ["a.png", "image"]})
    return wf


@needs_fixtures
class GenerateComfy(ComfyProgram):
    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        info_file = os.path.join(FIXTURES, "object_info.merged.json")
        with open(cls.standin_file(world), "w") as f:
            json.dump({"object_info_file": info_file}, f)
        folder = os.path.join(world.backend, "ComfyUI", "user", "default", "workflows", "01 Image")
        os.remove(os.path.join(folder, "Zorv_Still.json"))
        with open(os.path.join(FIXTURES, "ui", "default.json"), encoding="utf-8") as f:
            default = json.load(f)
        next(n for n in default["nodes"] if n["id"] == 6)["title"] = "Positive Prompt"
        for name, wf in (("Zorv_Daylight.json", default), ("Masked_Edit.json", mask_workflow())):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                json.dump(wf, f)
        # Workflows the studio leaves out, each listed on the Presets page with its reason.
        missing_link = json.loads(json.dumps(default))
        missing_link["links"].append([99, 6, 0, 999, 0, "CONDITIONING"])
        refused = {"Huge.json": json.dumps(default) + " " * (9 << 20), "Not_JSON.json": "not json {",
                   "Wrong_Types.json": json.dumps({"nodes": [None]}), "No_Node_List.json": json.dumps({"nodes": 5}),
                   "Missing_Link.json": json.dumps(missing_link)}
        for name, text in refused.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_until(lambda: studio_shown(cls.app) and cls.app.execute(
            "return document.querySelectorAll('#preset-cards .preset-card').length === 2;"), timeout=60,
                   what="the workflow presets")

    def test_1_the_presets_page_shows_a_card_per_workflow_and_checks_them(self):
        click(self.app, '#nav a[data-page="presets"]')
        cards = lambda: self.app.execute(  # noqa: E731
            "return [...document.querySelectorAll('#preset-cards .preset-card')].map(c => c.innerText);")
        wait_until(lambda: len(cards()) == 2, what="two preset cards")
        self.assertIn("Masked Edit", cards()[0])
        self.assertIn("image to image", cards()[0])
        self.assertIn("Daylight", cards()[1])
        self.assertTrue(shown(self.app, "presets-check"))
        click(self.app, "#presets-check")
        wait_until(lambda: all(("Requirements checked" in c) or ("problem" in c) for c in cards()), timeout=20,
                   what="the check's results")
        self.assertFalse(self.app.execute("return document.getElementById('presets-check').disabled;"))
        self.assertTrue(any("Requirements checked" in c for c in cards()), cards())
        refused = self.app.execute(
            "return [...document.querySelectorAll('#preset-cards .preset-refused')].map(c => c.textContent);")
        self.assertEqual(sorted(line.split(":")[0] for line in refused),
                         ["Image/Huge.json", "Image/Missing_Link.json", "Image/No_Node_List.json",
                          "Image/Not_JSON.json", "Image/Wrong_Types.json"])
        reasons = {line.split(": ", 1)[0]: line.split(": ", 1)[1] for line in refused}
        self.assertIn("is too large", reasons["Image/Huge.json"])
        self.assertEqual(reasons["Image/Missing_Link.json"], "link 99 names node 999, which the workflow does not hold")
        self.assertEqual(reasons["Image/No_Node_List.json"], "its nodes are not a list")
        self.assertEqual(reasons["Image/Not_JSON.json"], "it is not JSON: it breaks off at line 1, column 1")
        self.assertEqual(reasons["Image/Wrong_Types.json"], "node 1 is not a record")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateComfy.preset_cards.png"))

    def test_2_a_painted_mask_goes_onto_its_tile(self):
        click(self.app, '#nav a[data-page="presets"]')
        click(self.app, '#preset-cards .preset-card[data-preset="01 Image/Masked_Edit.json"]')
        wait_until(lambda: text_of(self.app, "page-title") == "Image to Image", what="the masked preset")
        self.assertTrue(shown(self.app, "describe"))
        tiles = self.app.execute("return [...document.querySelectorAll('#extra-inputs .input-tile')].map(t => [t.textContent, t.title]);")
        self.assertEqual(tiles, [["+Mask", "Click to paint the mask (or drop a PNG with alpha)"]])
        click(self.app, "#extra-inputs .input-tile")
        self.assertEqual(text_of(self.app, "error"), "Drop the source image first; the mask is painted over it.")

        drop_file(self.app, "#drop", "still.png", "image/png", size=(1280, 720))
        wait_until(lambda: shown(self.app, "src-img"), what="the source picture taken")
        click(self.app, "#extra-inputs .input-tile")
        wait_until(lambda: self.app.execute("return document.getElementById('mask-paint').width === 1100;"),
                   what="the painter sized to the picture")
        self.assertEqual(self.app.execute("return document.getElementById('mask-paint').height;"), 619)
        paint_stroke(self.app)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateComfy.mask_painter.png"))
        click(self.app, "#mask-use")
        wait_until(lambda: self.app.execute("const i = document.querySelector('#extra-inputs .input-tile img');"
                                            "return !!i && i.complete && i.naturalWidth > 0;"), what="the mask on its tile")
        self.assertTrue(self.app.execute("return document.getElementById('mask-dlg').hidden;"))
        # Full size, black where untouched and see-through where painted.
        pixels = self.app.execute(
            "const i = document.querySelector('#extra-inputs .input-tile img');"
            "const c = document.createElement('canvas'); c.width = i.naturalWidth; c.height = i.naturalHeight;"
            "const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
            "const at = (x, y) => [...g.getImageData(x, y, 1, 1).data];"
            "return [c.width, c.height, at(10, 10), at(Math.round(c.width * 0.4), Math.round(c.height / 2)),"
            " at(Math.round(c.width * 0.9), Math.round(c.height / 2))];")
        self.assertEqual(pixels[:2], [1280, 720])
        self.assertEqual(pixels[2], [0, 0, 0, 255])
        self.assertLess(pixels[3][3], 60)
        self.assertEqual(pixels[4][3], 255)  # the move after pointercancel painted nothing
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "GenerateComfy.mask_on_tile.png"))


if __name__ == "__main__":
    unittest.main()
