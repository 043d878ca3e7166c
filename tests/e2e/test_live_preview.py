"""The Live preview page with WebKit's mock camera on the ComfyUI stand-in: frames of an
image-to-image preset come back with the measured rate, a frame is saved with its recipe, Stop then
Start runs one loop, a frame the engine finishes after Stop is never shown and Save keeps the one on
screen, also when pressed as the next frame takes its place, a camera that goes away is said as such,
leaving the page stops capture and the window then closes the program. In the standalone mode Start refuses with its reason."""

import glob
import json
import os
import struct
import unittest
import urllib.parse
import urllib.request
import zlib

from bundled_engine import BundledEngineWorld, StudioOnBundledEngine
from frame_support import app_log, click, settle, text_of, wait_for_log_line, wait_for_studio
from harness import ARTIFACTS, World
from shared_fixtures import FIXTURES, default_workflow, needs_fixtures
from test_comfy_generate import standin
from test_comfy_start import ComfyProgram
from test_generate_jobs import type_keys
from test_shell_services import alive
from webdriver import WebDriverError, wait_until

STANDALONE = "Live preview runs on the ComfyUI engine, which the standalone Zorv Engine mode does not start."
RATE = r"^AI frame rate: \d+\.\d\d fps · \d+\.\d\d s/frame · 512 × 512 · local only$"
CAMERA_GONE = "The camera went away. Connect it, then press Start again."


class MockCaptureWorld(World):
    def env(self):
        env = super().env()
        env["ZORV_TEST_MOCK_CAPTURE"] = "1"
        return env


class MockCaptureBundledWorld(BundledEngineWorld):
    def env(self):
        env = super().env()
        env["ZORV_TEST_MOCK_CAPTURE"] = "1"
        return env


def edit_workflow():
    """The saved default workflow with a source image: an image-to-image preset."""
    wf = default_workflow()
    wf["nodes"].append({"id": 10, "type": "LoadImage", "title": "Input image", "pos": [0, 0], "mode": 0, "inputs": [],
                        "outputs": [{"name": "IMAGE", "type": "IMAGE", "links": []}],
                        "widgets_values": ["example.png", "image"]})
    wf["last_node_id"] = 10
    return wf


def loop_lines(world):
    return [l for l in app_log(world) if l.startswith("live loop ")]


def first_pixel(png):
    """The colour of a PNG's first pixel (8-bit RGB, as the stand-in writes them)."""
    at, data = 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    row = zlib.decompress(data)
    return tuple(row[1:4])


def prompts_posted():
    return len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"])


@needs_fixtures
class LiveOnComfy(ComfyProgram):
    world_class = MockCaptureWorld

    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        with open(cls.standin_file(world), "w") as f:
            json.dump({"object_info_file": os.path.join(FIXTURES, "object_info.merged.json")}, f)
        folder = os.path.join(world.backend, "ComfyUI", "user", "default", "workflows", "01 Image")
        os.remove(os.path.join(folder, "Zorv_Still.json"))
        for name, wf in (("Daylight.json", default_workflow()), ("Zorv_Edit.json", edit_workflow())):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                json.dump(wf, f)

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "closed", False):
            cls.stop_program()
            cls.world.remove()
        else:
            super().tearDownClass()

    def setUp(self):
        wait_for_studio(self.app, timeout=60)

    def tearDown(self):
        if not getattr(type(self), "closed", False):
            super().tearDown()

    def show_live(self):
        click(self.app, '#nav a[data-page="live"]')
        wait_until(lambda: self.app.execute("return document.getElementById('live').classList.contains('on');"),
                   what="the Live preview page")

    def running(self):
        """Shows the page with the preview running (a test before may have left it stopped)."""
        self.show_live()
        if not self.app.execute("return document.getElementById('live-start').disabled;"):
            click(self.app, "#live-start")
        return self.wait_rate()

    def wait_rate(self):
        return wait_until(lambda: (lambda t: t if t and t.startswith("AI frame rate: ") else None)(
            text_of(self.app, "live-status")), timeout=60, what="an AI frame")

    def test_1_the_mock_camera_gives_ai_frames_with_the_measured_rate(self):
        self.show_live()
        self.assertEqual(self.app.execute("return [...document.querySelectorAll('#live-preset option')].map(o => o.textContent);"),
                         ["Edit"])
        self.assertEqual(text_of(self.app, "live-status"),
                         "Not running. Camera and screen capture begin only after you press Start.")
        type_keys(self.app, "#live-prompt", "oil painting, warm light")
        click(self.app, "#live-start")
        self.assertRegex(self.wait_rate(), RATE)
        track = self.app.execute("const s = document.getElementById('live-source').srcObject;"
                                 "const t = s && s.getVideoTracks()[0]; return t ? [t.label, t.getSettings().width] : null;")
        self.assertEqual(track[0], "Mock video device 1")
        wait_until(lambda: self.app.execute("const i = document.getElementById('live-output');"
                                            "return !i.hidden && i.complete && i.naturalWidth > 0;"), what="the AI frame")
        requests = standin("/standin/state")["requests"]
        uploads = [r["upload"] for r in requests if "upload" in r]
        self.assertIn("zorv-live.png", [u["filename"] for u in uploads])
        # The frame sent is the middle square of the camera picture, at the preview resolution. (Read from the
        # upload, not the input file: the running loop rewrites that file with each frame.)
        self.assertEqual(uploads[-1]["png_size"], [512, 512])
        prompt = [r["json"]["prompt"] for r in requests if r["path"] == "/prompt"][-1]
        kinds = {n["class_type"] for n in prompt.values()}
        self.assertIn("PreviewImage", kinds)
        self.assertNotIn("SaveImage", kinds)
        self.assertEqual(prompt["6"]["inputs"]["text"], "oil painting, warm light")
        self.assertEqual([prompt["5"]["inputs"]["width"], prompt["5"]["inputs"]["height"]], [512, 512])
        # Live frames leave the queue as soon as they end.
        self.assertLessEqual(self.app.execute("return document.querySelectorAll('#queue-list .queue-row').length;"), 1)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "LiveOnComfy.running.png"))

    def test_2_save_keeps_the_current_frame_with_its_recipe(self):
        self.running()
        click(self.app, "#live-save")
        # The running loop writes its next status soon after; the files tell.
        saved = wait_until(lambda: [p for p in glob.glob(os.path.join(self.world.engine_output, "Zorv_Live_*.png"))
                                    if os.path.exists(p + ".zorv.json")], timeout=15, what="the saved frame")
        self.assertEqual(len(saved), 1, saved)
        with open(saved[0] + ".zorv.json", encoding="utf-8") as f:
            recipe = json.load(f)
        self.assertEqual(recipe["prompt"], "oil painting, warm light")
        self.assertEqual(recipe["format"], "Live preview")

    def test_3_stop_then_start_runs_one_loop(self):
        self.running()
        before = len(loop_lines(self.world))
        click(self.app, "#live-stop")
        click(self.app, "#live-start")
        self.assertRegex(self.wait_rate(), RATE)
        wait_until(lambda: len(loop_lines(self.world)) >= before + 2, timeout=15, what="the loops' log lines")
        started = [l for l in loop_lines(self.world) if l.endswith(" started")]
        ended = [l for l in loop_lines(self.world) if l.endswith(" ended")]
        # The loop of the first Start has ended; the one of the second runs alone.
        self.assertEqual(len(started) - len(ended), 1, loop_lines(self.world))
        self.assertNotIn(started[-1].replace("started", "ended"), ended)

    def test_4_a_frame_finished_after_stop_is_never_shown_and_save_keeps_the_frame_on_screen(self):
        self.running()
        wait_until(lambda: self.app.execute("const i = document.getElementById('live-output');"
                                            "return i.complete && i.naturalWidth > 0;"), what="a frame shown")
        # The engine finishes the next frame only past the interrupt that Stop sends.
        standin("/standin/prompts", {"mode": "run", "after_interrupt": True})
        posted = prompts_posted()
        wait_until(lambda: prompts_posted() > posted, timeout=30, what="a slow frame at the engine")
        shown = self.app.execute("return document.getElementById('live-output').src;")
        click(self.app, "#live-stop")
        self.assertEqual(text_of(self.app, "live-status"), "Live capture stopped.")
        started = next(l for l in reversed(loop_lines(self.world)) if l.endswith(" started"))
        wait_for_log_line(self.world, lambda l: l == started.replace(" started", " ended"), timeout=30,
                          what="the loop to end with the late frame")
        standin("/standin/prompts", {"mode": "run"})
        self.assertEqual(self.app.execute("return document.getElementById('live-output').src;"), shown)
        self.assertEqual(text_of(self.app, "live-status"), "Live capture stopped.")

        with urllib.request.urlopen(shown, timeout=10) as r:
            on_screen = r.read()
        before = set(glob.glob(os.path.join(self.world.engine_output, "Zorv_Live_*.png")))
        click(self.app, "#live-save")
        wait_until(lambda: text_of(self.app, "live-status") == "Current AI frame saved to Library.", timeout=15,
                   what="the frame saved")
        (saved,) = set(glob.glob(os.path.join(self.world.engine_output, "Zorv_Live_*.png"))) - before
        with open(saved, "rb") as f:
            self.assertEqual(first_pixel(f.read()), first_pixel(on_screen))

    def test_4b_save_pressed_as_the_next_frame_takes_the_place_of_the_shown_one_keeps_the_one_on_screen(self):
        self.running()
        wait_until(lambda: self.app.execute("const i = document.getElementById('live-output');"
                                            "return i.complete && i.naturalWidth > 0;"), what="a frame shown")
        # The next frame waits at the engine until the test lets it go; the one after it waits for good.
        standin("/standin/prompts", {"mode": "hold"})
        wait_until(lambda: standin("/standin/state")["held"], timeout=30, what="the next frame at the engine")
        previous_url = self.app.execute("return document.getElementById('live-output').src;")
        with urllib.request.urlopen(previous_url, timeout=10) as r:
            previous = r.read()
        # The moment the frame shown changes, Save is pressed and the picture on screen then is read.
        self.app.execute("""
            window.__swap = null;
            const seen = new MutationObserver(() => {
              seen.disconnect();
              const img = document.getElementById('live-output');
              const complete = img.complete && img.naturalWidth > 0;
              document.getElementById('live-save').click();
              window.__swap = {complete, src: img.src};
            });
            seen.observe(document.getElementById('live-output').parentElement,
                         {subtree: true, childList: true, attributes: true, attributeFilter: ['src']});
        """)
        before = set(glob.glob(os.path.join(self.world.engine_output, "Zorv_Live_*.png")))
        standin("/standin/release", {})
        swap = wait_until(lambda: self.app.execute("return window.__swap;"), timeout=30, what="the next frame shown")
        # The frame takes the place of the one shown already whole, never while it still loads.
        self.assertTrue(swap["complete"])
        # It stays on screen, its file kept, while the frame after it waits at the engine.
        with urllib.request.urlopen(swap["src"], timeout=10) as r:
            on_screen = r.read()
        self.assertNotEqual(first_pixel(on_screen), first_pixel(previous))
        (saved,) = wait_until(lambda: [p for p in set(glob.glob(os.path.join(self.world.engine_output, "Zorv_Live_*.png")))
                                       - before if os.path.exists(p + ".zorv.json")], timeout=15, what="the saved frame")
        with open(saved, "rb") as f:
            self.assertEqual(first_pixel(f.read()), first_pixel(on_screen))
        # The frame it replaced is cleaned up all the same (the media address is the file's path after its key).
        previous_file = urllib.parse.unquote(urllib.parse.urlsplit(previous_url).path.split("/", 2)[2])
        wait_until(lambda: not os.path.exists("/" + previous_file), timeout=15, what="the replaced frame's file to go")
        # The held frame after it ends at Stop's interrupt.
        click(self.app, "#live-stop")
        standin("/standin/prompts", {"mode": "run"})

    def test_5_a_camera_that_goes_away_is_said_as_such(self):
        self.running()
        self.app.execute("document.getElementById('live-source').srcObject.getVideoTracks()[0]"
                         ".dispatchEvent(new Event('ended'));")
        wait_until(lambda: text_of(self.app, "live-status") == CAMERA_GONE, what="the camera gone said")
        self.assertTrue(self.app.execute("return document.getElementById('live-source').srcObject === null;"))
        self.assertEqual(self.app.execute("return ['live-start', 'live-stop'].map(id => document.getElementById(id).disabled);"),
                         [False, True])
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "LiveOnComfy.camera_gone.png"))

    def test_9_leaving_the_page_stops_capture_and_the_window_then_closes_the_program(self):
        self.running()
        click(self.app, '#nav a[data-page="generate"]')
        wait_until(lambda: text_of(self.app, "live-status") == "Live capture stopped.", what="the stop")
        self.assertTrue(self.app.execute("return document.getElementById('live-source').srcObject === null;"))
        wait_for_log_line(self.world, lambda l: l == loop_lines(self.world)[-1] and l.endswith(" ended"),
                          what="the loop to end")
        # Nothing renders any more, so closing the window ends the program rather than hiding it.
        program = self.driver.programs()[0]
        type(self).closed = True
        try:
            self.app.execute("window.__zorvShell.op('close'); return true;")
        except WebDriverError:
            pass
        wait_until(lambda: not alive(program), timeout=40, what="the program to exit")


class LiveStandalone(StudioOnBundledEngine):
    world_class = MockCaptureBundledWorld

    def test_the_standalone_mode_says_why_as_the_page_opens_and_start_cannot_be_pressed(self):
        self.show("live")
        self.assertEqual(text_of(self.app, "live-status"), STANDALONE)
        self.assertEqual(self.app.execute("return ['live-start', 'live-preset'].map(id => document.getElementById(id).disabled);"),
                         [True, True])
        self.assertTrue(self.app.execute("return document.getElementById('live-source').srcObject === null;"))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "LiveStandalone.opened.png"))


if __name__ == "__main__":
    unittest.main()
