"""The interface frame on the default engine: start-up to the studio, navigation, page bar, panels, hooks."""

import subprocess
import unittest

from frame_support import settle, app_log, click, text_of, wait_for_log_line, wait_for_studio
from harness import ProgramTestCase
from webdriver import wait_until

PAGES = [("generate", "Generate"), ("storyboard", "Storyboard"), ("editor", "Editor"), ("cut", "Cut"),
         ("fusion", "Fusion"), ("fairlight", "Fairlight"), ("live", "Live preview"), ("library", "Library"),
         ("queue", "Queue"), ("presets", "Presets"), ("deliver", "Deliver"), ("settings", "Settings")]

SHOWN_PAGES = "return [...document.querySelectorAll('#app > section.page')].filter(s => s.offsetParent !== null).map(s => s.dataset.page);"


def said_maximised():
    """Whether the window manager has marked the studio's window maximised: it resizes the window first and
    marks it after, and the program reads the mark to know which way its button toggles."""
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tolvane$"],
                         capture_output=True, text=True).stdout.split()[0]
    state = subprocess.run(["xprop", "-id", wid, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_HORZ" in state


class StudioFrame(ProgramTestCase):
    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def setUp(self):
        click(self.app, '#nav a[data-page="generate"]')

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    def test_default_start_opens_the_studio_without_starting_an_engine(self):
        self.assertEqual(text_of(self.app, "engine-state"), "Idle")  # its engine starts with the first job
        self.assertTrue(text_of(self.app, "gpu-line").endswith(" · Zorv Engine"))
        log = app_log(self.world)
        self.assertIn("splash 60 Preparing studio", log)
        self.assertIn("standalone boot: native presets", log)
        self.assertIn("splash 100 Ready", log)
        self.assertFalse(any(l.startswith("boot error") for l in log), log)

    def test_every_page_is_reached_from_its_link_and_named_in_the_crumb(self):
        groups = self.app.execute("return [...document.querySelectorAll('#nav > *')].map(e => e.textContent.trim());")
        self.assertEqual(groups, ["Create", "Generate", "Storyboard", "Editor", "Cut", "Fusion", "Fairlight",
                                  "Live preview", "Manage", "Library", "Queue", "Presets", "Deliver", "System",
                                  "Settings"])
        for key, name in PAGES:
            click(self.app, f'#nav a[data-page="{key}"]')
            self.assertEqual(self.app.execute(SHOWN_PAGES), [key])
            self.assertEqual(text_of(self.app, "crumb-page"), name)
            self.assertEqual(text_of(self.app, "chrome-page"), f"— {name}")

    def test_page_bar_opens_its_page_and_marks_itself(self):
        click(self.app, '#pagebar button[data-page="library"]')
        self.assertEqual(self.app.execute(SHOWN_PAGES), ["library"])
        marked = self.app.execute("return [...document.querySelectorAll('#pagebar button.on')].map(b => b.textContent.trim());")
        self.assertEqual(marked, ["Media"])
        self.assertEqual(text_of(self.app, "crumb-page"), "Library")
        self.assertTrue(self.app.execute("return document.querySelector('#nav a[data-page=\"library\"]').classList.contains('on');"))

    def test_settings_shows_the_engine_log_and_hides_comfy_only_controls(self):
        click(self.app, '#nav a[data-page="settings"]')
        wait_until(lambda: text_of(self.app, "engine-log"), what="the engine log view")
        self.assertFalse(self.app.execute("return document.getElementById('packs-recompute').offsetParent !== null;"))

    def test_panel_folds_survive_a_reload(self):
        folds = "return [...document.querySelectorAll('.controls > .studio-panel:not(.preflight)')].map(p => p.classList.contains('folded'));"
        self.assertEqual(self.app.execute(folds), [False, False, False, True, True])
        click(self.app, ".controls .p-prompt .panel-title")
        click(self.app, ".controls .p-tune .panel-title")
        self.assertEqual(self.app.execute(folds), [True, False, False, False, True])
        self.app.execute("location.reload();")
        wait_until(lambda: self.app.execute("return document.readyState === 'complete';"), what="the reload")
        wait_for_studio(self.app)
        self.assertEqual(self.app.execute(folds), [True, False, False, False, True])
        click(self.app, ".controls .p-prompt .panel-title")
        click(self.app, ".controls .p-tune .panel-title")

    def test_maximise_button_toggles_the_window(self):
        click(self.app, "#win-max")
        wait_until(lambda: self.app.window_rect()["width"] > 1400 and said_maximised(), what="the maximised window")
        click(self.app, "#win-max")
        wait_until(lambda: self.app.window_rect()["width"] == 1400 and not said_maximised(), what="the restored window")

    def test_uncaught_errors_reach_the_application_log(self):
        self.app.execute("setTimeout(() => { throw new Error('e2e boom'); }, 0);")
        self.app.execute("setTimeout(() => { Promise.reject(new Error('e2e rejected')); }, 0);")
        wait_for_log_line(self.world, lambda l: l.startswith("window.error ") and "e2e boom" in l, "the error line")
        wait_for_log_line(self.world, lambda l: l == "unhandled e2e rejected", "the rejection line")


if __name__ == "__main__":
    unittest.main()
