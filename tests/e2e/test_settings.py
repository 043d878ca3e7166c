"""The Settings page through the program: its summary, the licences dialog, cloud keys that never reach
the disk, the model check with a half-downloaded file, another model folder, and engine restarts (the
profile change against the ComfyUI stand-in)."""

import json
import os
import struct
import unittest
import urllib.request

from frame_support import app_log, click, files_holding, settle, text_of, wait_for_studio
from generate_support import choose, shown
from harness import ARTIFACTS, ProgramTestCase
from keyboard_support import ESCAPE, press, type_text
from test_comfy_start import ComfyProgram
from webdriver import wait_until

SECRETS = ("sk-e2e-OPENAI-5150", "ltx-e2e-VIDEO-6262")
LINES = ("return [...document.querySelectorAll('#settings-body p')].map(p => "
         "[p.querySelector('b').textContent, p.textContent.slice(p.querySelector('b').textContent.length + 1)]);")


def write_truncated_model(path, expected_end):
    """A safetensors file whose header promises `expected_end` bytes of tensor data but holds none."""
    header = json.dumps({"w": {"dtype": "F16", "shape": [1], "data_offsets": [0, expected_end]}}).encode()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(header)) + header + b"\0" * 64)


class SettingsPageTestCase(ProgramTestCase):
    # The side bar's engine state once start-up is done: the standalone engine starts with the first job.
    settled_engine_state = "Idle"

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app, timeout=60)

    def setUp(self):
        click(self.app, '#nav a[data-page="settings"]')

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    def lines(self):
        return dict(self.app.execute(LINES))

    def press_button(self, css):
        self.app.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'});", css)
        click(self.app, css)

    def restart_and_wait(self):
        """Restart engine, then the studio back after exactly one more start-up."""
        readies = app_log(self.world).count("splash 100 Ready")
        self.press_button("#engine-restart")
        wait_until(lambda: text_of(self.app, "engine-state") == "Restarting", what="the restart shown")
        wait_until(lambda: shown(self.app, "splash-status"), what="the start screen")
        wait_for_studio(self.app, timeout=90)
        wait_until(lambda: app_log(self.world).count("splash 100 Ready") == readies + 1, what="one start-up")
        # The side bar draws the state after the start-up is logged.
        wait_until(lambda: text_of(self.app, "engine-state") == self.settled_engine_state,
                   what="the side bar's engine state")
        return readies


class SettingsPage(SettingsPageTestCase):
    @classmethod
    def prepare_world(cls, world):
        write_truncated_model(os.path.join(world.data, "models", "checkpoints", "half.safetensors"), 1024 ** 3)
        shelf = os.path.join(world.elsewhere, "shelf")
        os.makedirs(os.path.join(shelf, "unet"))

    def test_1_summary_lines_and_the_licences_dialog(self):
        wait_until(lambda: "Engine" in self.lines(), what="the summary")
        lines = self.lines()
        self.assertEqual(lines["Engine"], "Zorv Engine (standalone, starts on first render)")
        self.assertEqual(lines["Backend"], self.world.backend)
        self.assertEqual(lines["Shared models"], os.path.join(self.world.data, "models"))
        self.assertTrue(lines["Presets"].startswith("4 workflows from "), lines)
        self.assertEqual(lines["Licences"], "View model licences")
        self.assertFalse(shown(self.app, "engine-profile"))
        self.assertFalse(shown(self.app, "engine-open"))
        # Describe and the self-test need the ComfyUI engine: the standalone page does not offer them.
        wait_until(lambda: "GPU memory" in text_of(self.app, "models-body"), what="the models panel")
        self.assertNotIn("Caption", text_of(self.app, "models-body"))
        self.assertFalse(shown(self.app, "smoke-run"))
        self.assertEqual(self.app.execute("return document.querySelector('.shortcut-note').textContent;"),
                         "Shortcuts Ctrl+Enter generate · Ctrl+1…7 switch page · Esc close overlay")
        self.press_button("#licences-open")
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal');"), what="the licences")
        self.assertIn("FLUX Kommunity License", self.app.execute("return document.querySelector('.zorv-modal').textContent;"))
        # It opens at its top with the box focused; Tab reaches Close and stays in the dialog.
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "SettingsPage.licences_dialog.png"))
        self.assertEqual(self.app.execute("const b = document.querySelector('.zorv-modal-box');"
                                          "return [b.scrollTop, document.activeElement === b];"), [0, True])
        press(self.app, "\ue004")
        self.assertEqual(self.app.execute("return document.activeElement.textContent;"), "Close")
        press(self.app, "\ue004")
        self.assertEqual(self.app.execute("return document.activeElement.textContent;"), "Close")
        press(self.app, ESCAPE)
        wait_until(lambda: not self.app.execute("return !!document.querySelector('.zorv-modal');"), what="the dialog closed")
        self.assertEqual(self.app.execute("return document.activeElement.id;"), "licences-open")
        self.app.execute("window.scrollTo(0, 0); document.querySelector('section.page.on').scrollTop = 0;")

    def test_2_cloud_keys_connect_for_the_session_and_never_reach_the_disk(self):
        fields = self.app.execute("return ['cloud-api-key', 'ltx-api-key'].map(id => "
                                  "[document.getElementById(id).type, document.getElementById(id).autocomplete]);")
        self.assertEqual(fields, [["password", "off"], ["password", "off"]])
        self.assertEqual(text_of(self.app, "cloud-state"), "Not connected. Prompts are sent to OpenAI only for queued "
                         "Cloud jobs. API usage is billed separately from ChatGPT.")
        type_text(self.app, "#cloud-api-key", SECRETS[0])
        self.press_button("#cloud-connect")
        wait_until(lambda: text_of(self.app, "cloud-state") ==
                   "Key connected for this session. API access is checked on generation.", what="the key connected")
        self.assertEqual(self.app.execute("return document.getElementById('cloud-api-key').value;"), "")
        type_text(self.app, "#ltx-api-key", SECRETS[1])
        self.press_button("#ltx-connect")
        wait_until(lambda: text_of(self.app, "ltx-state") ==
                   "LTX key connected for this session. API access is checked on generation.", what="the LTX key")
        self.assertNotIn(SECRETS[0], self.app.execute("return document.body.innerText;"))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "SettingsPage.cloud_keys_connected.png"))

        self.press_button("#cloud-connect")  # an empty key
        wait_until(lambda: text_of(self.app, "cloud-state") == "Disconnected.", what="the empty key refused")
        self.press_button("#ltx-disconnect")
        wait_until(lambda: text_of(self.app, "ltx-state") == "Disconnected.", what="the LTX key dropped")
        # Local storage is flushed to its file within moments; give it a reason to write first.
        self.app.execute("localStorage.setItem('zorv.tol.project', 'flush');")
        self.assertEqual(files_holding(self.world.root, *SECRETS), [])

    def test_3_check_app_and_models_lists_the_half_downloaded_file(self):
        self.press_button("#update-check")
        wait_until(lambda: "Integrity" in text_of(self.app, "update-info") or
                   "Incomplete" in text_of(self.app, "update-info"), timeout=30, what="the check")
        parts = self.app.execute("return [...document.querySelectorAll('#update-info .check-part')].map(p => "
                                 "[...p.children].map(c => c.textContent));")
        self.assertEqual(parts[0], ["App v2.0 alpha · engine ? · 4 presets, 4 pass"])
        self.assertEqual(parts[1], ["Models all present"])
        self.assertEqual(parts[2], ["Incomplete 1 model file not fully downloaded:",
                                    "checkpoints/half.safetensors — 0.0 of 1.0 GB"])
        self.assertIn("model scan: 1 incomplete half.safetensors", app_log(self.world))

    def test_4_use_folder_refuses_a_folder_without_models_and_applies_another(self):
        type_text(self.app, "#shared-models", self.world.elsewhere)
        self.press_button("#models-use")
        wait_until(lambda: text_of(self.app, "shared-status") ==
                   "Choose a model folder containing checkpoints, diffusion_models or unet.", what="the refusal")
        shelf = os.path.join(self.world.elsewhere, "shelf")
        type_text(self.app, "#shared-models", shelf)
        readies = app_log(self.world).count("splash 100 Ready")
        self.press_button("#models-use")
        # The studio is still shown for a moment before start-up runs again: wait for that run's end.
        wait_until(lambda: app_log(self.world).count("splash 100 Ready") == readies + 1, timeout=60,
                   what="start-up with the new folder")
        wait_for_studio(self.app, timeout=60)
        wait_until(lambda: text_of(self.app, "shared-status") == "Model folder applied: the engines restarted with it.",
                   what="the status saying the folder is in use")
        click(self.app, '#nav a[data-page="settings"]')
        wait_until(lambda: self.lines().get("Shared models") == shelf, what="the new folder in the summary")
        with open(os.path.join(self.world.home, "models-root.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read().strip(), shelf)

    def test_5_restart_engine_runs_start_up_once_per_press(self):
        # Start-up has run more than once by now (test 4); the button is still wired once.
        self.restart_and_wait()
        self.assertIn("splash 60 Preparing studio", app_log(self.world))


def standin_state():
    with urllib.request.urlopen("http://127.0.0.1:8190/standin/state", timeout=5) as r:
        return json.loads(r.read())


class SettingsOnComfy(ComfyProgram, SettingsPageTestCase):
    settled_engine_state = "Ready"

    def setUp(self):
        """The studio shows only once the engine answers; the test waits for it."""

    def test_engine_profile_applies_at_the_restart(self):
        wait_for_studio(self.app, timeout=60)
        click(self.app, '#nav a[data-page="settings"]')
        wait_until(lambda: self.lines().get("Engine") == "ComfyUI legacy stand-in on port 8190", what="the summary")
        rtx = self.app.execute("return [...document.querySelectorAll('#rtx-body p')].map(p => p.textContent);")
        self.assertEqual(rtx[2], 'RTX VSR node off (needs "RTX Video Enhancement" on in NVIDIA app)')
        self.assertEqual(self.app.execute("return document.getElementById('engine-profile').value;"), "fast")
        self.press_button("#packs-recompute")
        wait_until(lambda: text_of(self.app, "packs-info").endswith("applies on next engine start"), what="the packs")

        # The packs now on disk narrow the next "fast" start to them; "full" loads every pack.
        first = standin_state()
        self.assertNotIn("--disable-all-custom-nodes", first["argv"])
        self.restart_and_wait()
        second = standin_state()
        self.assertNotEqual(second["pid"], first["pid"])
        self.assertIn("--disable-all-custom-nodes", second["argv"])
        click(self.app, '#nav a[data-page="settings"]')
        choose(self.app, "engine-profile", "full")
        self.assertEqual(self.app.execute("return localStorage.getItem('zorv.tol.engineProfile');"), "full")
        self.restart_and_wait()
        third = standin_state()
        self.assertNotEqual(third["pid"], second["pid"])
        self.assertNotIn("--disable-all-custom-nodes", third["argv"])
        click(self.app, '#nav a[data-page="settings"]')
        self.assertEqual(self.app.execute("return document.getElementById('engine-profile').value;"), "full")
        choose(self.app, "engine-profile", "fast")


if __name__ == "__main__":
    unittest.main()
