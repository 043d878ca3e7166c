"""Start-up in the ComfyUI mode against the ComfyUI stand-in: a failed start, then Retry to the studio."""

import json
import os
import sys
import unittest

from frame_support import settle, app_log, click, text_of, wait_for_studio
from harness import ROOT, ProgramTestCase
from webdriver import wait_until

sys.path.insert(0, os.path.join(ROOT, "tests", "standin_comfy"))
from fixture_backend import make_backend  # noqa: E402

WORKFLOW = {"nodes": [{"id": 1, "type": "LoadImage", "widgets_values": ["a.png", "image"], "outputs": []}], "links": []}


class ComfyStart(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        make_backend(world.backend)
        comfy = os.path.join(world.backend, "ComfyUI")
        with open(os.path.join(comfy, "standin.json"), "w") as f:
            json.dump({"exit_code": 1, "stderr": ["Traceback (most recent call last):",
                                                  "ModuleNotFoundError: No module named 'torch'"]}, f)
        folder = os.path.join(comfy, "user", "default", "workflows", "01 Image")
        os.makedirs(folder)
        with open(os.path.join(folder, "Zorv_Still.json"), "w") as f:
            json.dump(WORKFLOW, f)
        with open(os.path.join(world.home, "presets", "presets.json"), "w") as f:
            json.dump({"folders": ["01 Image"]}, f)

    @classmethod
    def tearDownClass(cls):
        # The engine the studio started goes with the program; stop it first so port 8190 is free again.
        cls.invoke_class("engine_stop")
        super().tearDownClass()

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    @classmethod
    def invoke_class(cls, name):
        cls.app.execute_async("window.__zorvShell.invoke(arguments[0], {}).then(done, done);", name)

    def test_a_failed_start_offers_retry_which_then_reaches_the_studio(self):
        wait_for_studio(self.app)
        self.app.execute("localStorage.setItem('zorv.comfy', '1'); location.reload();")
        wait_until(lambda: text_of(self.app, "splash-status") == "Engine stopped (exit 1).", timeout=30,
                   what="the failed start")
        self.assertTrue(self.app.execute("return !document.getElementById('splash-fail').hidden;"))
        self.assertIn("No module named 'torch'", text_of(self.app, "splash-reason"))
        settle(self.app)
        self.app.screenshot(os.path.join(ROOT, "tests", "artifacts", "e2e", "ComfyStart.failed_start.png"))

        os.remove(os.path.join(self.world.backend, "ComfyUI", "standin.json"))
        click(self.app, "#splash-retry")
        wait_for_studio(self.app, timeout=60)
        self.assertEqual(text_of(self.app, "engine-state"), "Ready")
        self.assertEqual(text_of(self.app, "gpu-line"), "cpu · 0 GB")
        log = app_log(self.world)
        self.assertIn("splash 18 Starting engine", log)
        self.assertIn("splash 99 Reading workflows · 1/1 · Zorv_Still.json", log)
        self.assertTrue(any(l.startswith("rtx ") for l in log), log)
        self.app.execute("localStorage.removeItem('zorv.comfy');")


if __name__ == "__main__":
    unittest.main()
