"""Impatient hands through the window: each primary button pressed twice at once, by a real X double
click (where the first press redraws what is under the pointer) and by WebDriver's pointer, does one
press's work. Counted are the jobs queued, the dialogs open, the files written and what the program
answered last."""

import os
import subprocess
import unittest

from bundled_engine import StudioOnBundledEngine
from editor_support import answer_save_dialog, dialog_windows
from frame_support import app_log, click, text_of
from harness import ProgramTestCase, World
from keyboard_support import type_text
from test_generate_jobs import queue_rows
from webdriver import wait_until

def window_id():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tolvane$"],
                          capture_output=True, text=True).stdout.split()[0]


class Presses:
    """Ways of pressing twice at once, and a barrier behind the program's answers."""

    def answered_so_far(self):
        """The program answers the page's calls in turn: once this one is back (or refused), every earlier one is too."""
        self.invoke("paths")

    def centre(self, css):
        self.app.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'});", css)
        return self.app.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];", css)

    def x_double_click(self, css):
        """Two presses 40 ms apart where the element is, as the X server delivers a user's double click."""
        x, y = self.centre(css)
        window = window_id()
        # After a file dialog the window is activated first, so the first press is not spent on that.
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "mousemove", "--window", window, str(x), str(y),
                        "click", "--repeat", "2", "--delay", "40", "1"], check=True)

    def driver_double_click(self, css):
        """Two presses in one WebDriver request, so the driver, not the test's round trips, times them."""
        x, y = self.centre(css)
        press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y}, *press, *press]}]})
        self.app._call("DELETE", "/actions")  # noqa: SLF001

    def double(self, how, css):
        (self.x_double_click if how == "x" else self.driver_double_click)(css)


class NoEngineWorld(World):
    """No engine folder: start-up asks for the model folder; one with a unet folder is taken."""

    def __init__(self):
        super().__init__()
        for marker in ("zorv-backend.json", "runtime.ready"):
            os.remove(os.path.join(self.backend, marker))
        self.shelf = os.path.join(self.elsewhere, "shelf")
        os.makedirs(os.path.join(self.shelf, "unet"))


class FirstRunUseFolder(Presses, ProgramTestCase):
    world_class = NoEngineWorld

    def count(self, line):
        return app_log(self.world).count(line)

    def chooser_shown(self):
        wait_until(lambda: not self.app.execute("return document.getElementById('root-pick').hidden;"),
                   timeout=30, what="the model-folder chooser")

    def test_a_double_click_on_use_folder_runs_start_up_once(self):
        self.chooser_shown()
        type_text(self.app, "#root-path", self.world.shelf)
        loads, asks = self.count("splash 6 Loading config"), self.count("splash 0 Engine folder not found")
        self.x_double_click("#root-use")
        wait_until(lambda: self.count("splash 0 Engine folder not found") > asks, timeout=30,
                   what="start-up to ask again")
        self.answered_so_far()
        self.assertEqual(self.count("splash 6 Loading config"), loads + 1)
        self.assertEqual(self.count("splash 0 Engine folder not found"), asks + 1)
        self.assertEqual(text_of(self.app, "root-msg"), f"Using {self.world.shelf}")

    def test_enter_in_the_folder_field_uses_it(self):
        self.chooser_shown()
        self.app.execute("document.getElementById('root-msg').textContent = '';")
        type_text(self.app, "#root-path", self.world.shelf + "\ue007")
        wait_until(lambda: text_of(self.app, "root-msg") == f"Using {self.world.shelf}", what="the folder used")


class DoublePresses(Presses, StudioOnBundledEngine):
    def show(self, page):
        click(self.app, f'#nav a[data-page="{page}"]')
        wait_until(lambda: self.app.execute(
            "return document.querySelector('#app > section.page.on').dataset.page;") == page, what=f"the {page} page")

    def again_button(self, job):
        return f'#queue-list .queue-row[data-job="{job}"] .queue-buttons button:last-child'

    def render_one(self):
        self.show("generate")
        type_text(self.app, "#prompt", "a quiet harbour")
        self.press("#generate")
        wait_until(lambda: [r["status"] for r in queue_rows(self.app)] == ["done"], timeout=240, what="the first render")
        return queue_rows(self.app)[0]["id"]

    def newest_done(self):
        return next(r["id"] for r in queue_rows(self.app) if r["status"] == "done")

    def test_each_double_press_does_one_press_of_work(self):
        self.render_one()
        folder = self.world.elsewhere
        # (what, how it is pressed, what it should leave); no two presses of one control follow each other,
        # since a click soon after a click of the same control is the same press.
        cases = [
            ("Queue Again", "x", "again"),
            ("Queue Again", "driver", "again"),
            ("Editor Save", "x", "save"),
            ("Editor Open", "x", "open"),
            ("Editor Import", "driver", "import"),
            ("Editor Export", "x", "export"),
            ("Cloud key Connect", "x", "connect"),
            ("LTX key Connect", "driver", "connect-ltx"),
        ]
        for what, how, check in cases:
            with self.subTest(what=what, how=how):
                getattr(self, f"check_{check.replace('-', '_')}")(how, folder)

    def check_again(self, how, _folder):
        self.show("queue")
        before = queue_rows(self.app)
        self.double(how, self.again_button(self.newest_done()))
        wait_until(lambda: len(queue_rows(self.app)) > len(before), what="the copy queued")
        wait_until(lambda: text_of(self.app, "queue-n") == "0", timeout=240, what="the queue to finish")
        rows = queue_rows(self.app)
        self.assertEqual(len(rows), len(before) + 1, "one copy queued")
        self.assertEqual(rows[0]["status"], "done", "the copy was not cancelled by the second click")

    def check_save(self, how, folder):
        self.show("editor")
        self.double(how, "#ed-save")
        wait_until(lambda: dialog_windows("Save file"), timeout=15, what="the save dialog")
        self.answered_so_far()
        self.assertEqual(len(dialog_windows("Save file")), 1)
        # A second dialog would stay open after the first is answered.
        answer_save_dialog(os.path.join(folder, "proj"))
        wait_until(lambda: text_of(self.app, "ed-msg") == "Saved proj.zorvedit", what="the save")
        self.assertEqual(sorted(n for n in os.listdir(folder) if n.endswith(".zorvedit")), ["proj.zorvedit"])

    def cancel_open_dialog(self):
        window = wait_until(lambda: dialog_windows("Open files"), timeout=15, what="the open dialog")[0]
        self.answered_so_far()
        self.assertEqual(len(dialog_windows("Open files")), 1)
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "Escape"], check=True)
        wait_until(lambda: not dialog_windows("Open files"), timeout=10, what="the open dialog to close")

    def check_open(self, how, _folder):
        self.show("editor")
        self.double(how, "#ed-open")
        self.cancel_open_dialog()

    def check_import(self, how, _folder):
        self.show("editor")
        self.double(how, "#ed-import")
        self.cancel_open_dialog()

    def check_export(self, how, _folder):
        self.show("editor")
        self.double(how, "#ed-export")
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal');"), what="the review")
        self.assertEqual(self.app.execute("return document.querySelectorAll('.zorv-modal').length;"), 1)
        # The second click fell on the backdrop: the keyboard stays in the dialog and Escape closes it.
        self.assertTrue(self.app.execute("return !!document.activeElement.closest('.zorv-modal');"))
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal .zorv-modal-buttons button:last-child")
        wait_until(lambda: dialog_windows("Save file"), timeout=15, what="the export's save dialog")
        # Export pressed again while its save dialog is open does nothing.
        self.assertEqual(self.app.execute("return document.getElementById('ed-export').getAttribute('aria-busy');"),
                         "true")
        self.centre("#ed-export")
        click(self.app, "#ed-export")
        self.answered_so_far()
        self.assertFalse(self.app.execute("return !!document.querySelector('.zorv-modal');"))
        self.assertEqual(len(dialog_windows("Save file")), 1)
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog_windows("Save file")[0], "key", "Escape"],
                       check=True)
        wait_until(lambda: self.app.execute(
            "return document.getElementById('ed-export').getAttribute('aria-busy') === 'false';"), what="the export over")
        self.assertFalse(self.app.execute("return document.getElementById('ed-prog').hidden === false;"))

    def connect_twice(self, how, field, button, state, connected):
        self.show("settings")
        self.app.execute("document.getElementById(arguments[0]).closest('details')?.setAttribute('open', '');", field)
        type_text(self.app, f"#{field}", "sk-double-press")
        self.double(how, f"#{button}")
        wait_until(lambda: text_of(self.app, state) == connected, what="the key connected")
        # A second press would have sent the emptied field, whose answer disconnects.
        self.answered_so_far()
        self.assertEqual(text_of(self.app, state), connected)

    def check_connect(self, how, _folder):
        self.connect_twice(how, "cloud-api-key", "cloud-connect", "cloud-state",
                           "Key connected for this session. API access is checked on generation.")

    def check_connect_ltx(self, how, _folder):
        self.connect_twice(how, "ltx-api-key", "ltx-connect", "ltx-state",
                           "LTX key connected for this session. API access is checked on generation.")


if __name__ == "__main__":
    unittest.main()
