"""The native file chooser opens over the window from the page's editor_pick, and answers the path
typed into it, or nothing when cancelled."""

import os
import subprocess
import unittest

import harness
from webdriver import wait_until


def dialog_windows(title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True, text=True)
    return r.stdout.split()


class FileDialog(harness.ProgramTestCase):
    def pick(self, save, name):
        # Not awaited: the answer only comes once the dialog is closed.
        self.app.execute(
            "window.__pick = undefined;"
            "window.__zorvShell.invoke('editor_pick', arguments[0])"
            ".then(v => { window.__pick = {ok: v}; }, e => { window.__pick = {err: String(e.message || e)}; });"
            "return true;", {"save": save, "filter": "Video|*.mp4;*.mov", "name": name})

    def answer(self):
        wait_until(lambda: self.app.execute("return window.__pick !== undefined;"), timeout=10, what="the answer")
        return self.app.execute("return window.__pick;")

    def test_cancel_answers_nothing(self):
        self.pick(False, "")
        wait_until(lambda: dialog_windows("Open files"), timeout=10, what="the open dialog")
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog_windows("Open files")[0], "key", "Escape"], check=True)
        self.assertEqual(self.answer(), {"ok": []})

    def test_save_answers_the_typed_path(self):
        target = os.path.join(self.world.elsewhere, "cut.mp4")
        self.pick(True, "clip.mp4")
        wait_until(lambda: dialog_windows("Save file"), timeout=10, what="the save dialog")
        window = dialog_windows("Save file")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "ctrl+a", "type", target], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        self.assertEqual(self.answer(), {"ok": [target]})


if __name__ == "__main__":
    unittest.main()
