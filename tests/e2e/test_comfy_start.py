"""Start-up in the ComfyUI mode against the ComfyUI stand-in: a failed start, Retry to the studio, and
the watchdog bringing back an engine that died."""

import json
import os
import signal
import sys
import unittest
import urllib.request

from frame_support import app_log, click, settle, text_of, wait_for_studio
from harness import ROOT, ProgramTestCase
from webdriver import wait_until

sys.path.insert(0, os.path.join(ROOT, "tests", "standin_comfy"))
from fixture_backend import make_backend  # noqa: E402

WORKFLOW = {"nodes": [{"id": 1, "type": "LoadImage", "widgets_values": ["a.png", "image"], "outputs": []}], "links": []}
FAILING_START = {"exit_code": 1, "stderr": ["Traceback (most recent call last):", "ModuleNotFoundError: No module named 'torch'"]}


class ComfyProgram(ProgramTestCase):
    """A backend whose engine is the stand-in, one workflow folder, and the page switched to the ComfyUI mode."""

    standin_script = None

    @classmethod
    def prepare_world(cls, world):
        make_backend(world.backend)
        if cls.standin_script:
            with open(cls.standin_file(world), "w") as f:
                json.dump(cls.standin_script, f)
        folder = os.path.join(world.backend, "ComfyUI", "user", "default", "workflows", "01 Image")
        os.makedirs(folder)
        with open(os.path.join(folder, "Zorv_Still.json"), "w") as f:
            json.dump(WORKFLOW, f)
        with open(os.path.join(world.home, "presets", "presets.json"), "w") as f:
            json.dump({"folders": ["01 Image"]}, f)

    @staticmethod
    def standin_file(world):
        return os.path.join(world.backend, "ComfyUI", "standin.json")

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)
        cls.app.execute("window.__standalonePage = true; localStorage.setItem('zorv.comfy', '1'); location.reload();")
        # Until the reload has replaced the document, the studio shown is still the standalone one.
        wait_until(lambda: cls.app.execute("return !window.__standalonePage && document.readyState === 'complete';"),
                   timeout=20, what="the reload into the ComfyUI mode")

    @classmethod
    def tearDownClass(cls):
        # The engine the studio started goes with the program; stop it first so port 8190 is free again.
        cls.app.execute("localStorage.removeItem('zorv.comfy');")
        cls.app.execute_async("window.__zorvShell.invoke('engine_stop', {}).then(done, done);")
        super().tearDownClass()

    def tearDown(self):
        settle(self.app)
        super().tearDown()


class ComfyStart(ComfyProgram):
    standin_script = FAILING_START

    def test_a_failed_start_offers_retry_which_then_reaches_the_studio(self):
        wait_until(lambda: text_of(self.app, "splash-status") == "Engine stopped (exit 1).", timeout=30,
                   what="the failed start")
        self.assertTrue(self.app.execute("return !document.getElementById('splash-fail').hidden;"))
        self.assertIn("No module named 'torch'", text_of(self.app, "splash-reason"))
        settle(self.app)
        self.app.screenshot(os.path.join(ROOT, "tests", "artifacts", "e2e", "ComfyStart.failed_start.png"))

        os.remove(self.standin_file(self.world))
        click(self.app, "#splash-retry")
        wait_for_studio(self.app, timeout=60)
        self.assertEqual(text_of(self.app, "engine-state"), "Ready")
        self.assertEqual(text_of(self.app, "gpu-line"), "cpu · 0 GB")
        log = app_log(self.world)
        self.assertIn("splash 18 Starting engine", log)
        self.assertIn("splash 99 Reading workflows · 1/1 · Zorv_Still.json", log)
        self.assertTrue(any(l.startswith("rtx ") for l in log), log)


class ComfyBrowse(ComfyProgram):
    standin_script = {"start_delay": 5}

    def test_the_studio_can_be_browsed_while_the_engine_starts(self):
        wait_until(lambda: self.app.execute("return !document.getElementById('browse-startup').disabled;"),
                   what="the browse button")
        click(self.app, "#browse-startup")
        wait_for_studio(self.app)
        self.assertEqual(text_of(self.app, "engine-state"), "Starting")
        self.assertTrue(self.app.execute("return [...document.querySelectorAll('#app button')].every(b => b.disabled);"))
        self.assertTrue(text_of(self.app, "startup-note").startswith("Engine starting · Studio browsing is available."))
        click(self.app, '#nav a[data-page="library"]')
        self.assertEqual(text_of(self.app, "crumb-page"), "Library")
        settle(self.app)
        self.app.screenshot(os.path.join(ROOT, "tests", "artifacts", "e2e", "ComfyBrowse.while_starting.png"))
        wait_until(lambda: text_of(self.app, "engine-state") == "Ready", timeout=40, what="the end of start-up")
        self.assertIsNone(self.app.execute("return document.getElementById('startup-note');"))
        self.assertFalse(self.app.execute("return document.getElementById('open-folder').disabled;"))
        self.assertFalse(self.app.execute("return document.getElementById('generate').disabled;"))


class ComfyWatchdog(ComfyProgram):
    def test_an_engine_that_dies_is_restarted_and_reported_back(self):
        wait_for_studio(self.app, timeout=60)
        with urllib.request.urlopen("http://127.0.0.1:8190/standin/state", timeout=5) as r:
            pid = json.loads(r.read())["pid"]
        os.kill(pid, signal.SIGKILL)
        wait_until(lambda: text_of(self.app, "engine-state") in ("Off", "Restarting"), timeout=25, what="the engine off")
        wait_until(lambda: text_of(self.app, "engine-state") == "Ready", timeout=45, what="the engine back")
        log = app_log(self.world)
        self.assertIn("watchdog: engine down", log)
        self.assertIn("watchdog: engine back", log)
        self.assertEqual(self.app.execute("return document.getElementById('chrome-engine').dataset.state;"), "ok")


if __name__ == "__main__":
    unittest.main()
