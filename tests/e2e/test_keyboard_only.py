"""The studio with the keyboard alone, through the program: the first Tab lands in the page, the Editor
takes a clip from import to export without the mouse, and while a modal is open the studio's shortcuts
leave it alone and Escape closes it wherever the focus went."""

import os
import unittest

from editor_support import answer_open_dialog, answer_save_dialog, make_numbered_video
from frame_support import text_of, wait_for_studio
from harness import ProgramTestCase
from keyboard_support import CTRL, ENTER, ESCAPE, press, type_text
from webdriver import wait_until

TAB = "\ue004"
SPACE = " "
ACTIVE = "const a = document.activeElement; return a ? (a.id || a.className || a.tagName) : null;"
IN_MODAL = "return !!(document.activeElement && document.activeElement.closest('.zorv-modal'));"
SHOWN_PAGE = "return document.querySelector('#app > section.page.on').dataset.page;"


class KeyboardOnly(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        cls.video = os.path.join(world.elsewhere, "numbers.mp4")
        make_numbered_video(cls.video, seconds=2)

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def js(self, script, *args):
        return self.app.execute(script, *args)

    def active(self):
        return self.js(ACTIVE)

    def tab_to(self, matches, what, most=200):
        """Presses Tab until the focused element matches the selector, at most `most` times."""
        for _ in range(most):
            if self.js("return !!(document.activeElement && document.activeElement.matches(arguments[0]));", matches):
                return
            press(self.app, TAB)
        self.fail(f"{what} is not reached by Tab; the focus is on {self.active()}")

    def clips(self):
        """The clips on the first video track (the file's sound goes on an audio track beside them)."""
        return self.js("return document.querySelectorAll('#ed-tl .ed-row[data-track=\"t1\"] .ed-clip').length;")

    def test_1_the_first_stop_is_the_page_and_the_palette_gives_the_keyboard_back(self):
        # Start-up leaves the keyboard in the prompt, not on the title bar's buttons above the page.
        wait_until(lambda: self.active() == "prompt", what="the prompt to have the focus")
        press(self.app, CTRL, "k")
        wait_until(lambda: self.active() == "palette-input", what="the palette")
        type_text(self.app, "#palette-input", "go to editor")
        press(self.app, ENTER)
        wait_until(lambda: self.js(SHOWN_PAGE) == "editor", what="the editor")
        self.assertTrue(self.js("return document.querySelector('#app > section.page.on').contains(document.activeElement);"),
                        f"the keyboard went with the page, not to {self.active()}")

    def test_2_import_place_split_and_export_without_the_mouse(self):
        self.tab_to("#ed-import", "Import")
        press(self.app, ENTER)
        answer_open_dialog(self.video)
        wait_until(lambda: self.js("return !!document.querySelector('#ed-pool .ed-asset');"), timeout=20,
                   what="the imported file in the pool")
        self.tab_to("#ed-pool .ed-asset", "the pool row")
        press(self.app, ENTER)
        wait_until(lambda: self.clips() == 1, what="the clip at the playhead")
        self.assertTrue(self.js("return document.activeElement.matches('#ed-pool .ed-asset');"), "the row keeps the focus")

        # Space on a focused button presses it, it does not start playback; the Zoom slider's arrows are its own.
        self.tab_to("#ed-zoom", "the Zoom slider")
        press(self.app, "\ue014")  # Right
        self.assertEqual(text_of(self.app, "ed-tc"), "00:00:00:00")
        self.assertNotEqual(self.js("return document.getElementById('ed-zoom').value;"), "4")
        press(self.app, "\ue012")  # Left: back to 4
        self.tab_to("#ed-end", "End")
        press(self.app, SPACE)
        wait_until(lambda: text_of(self.app, "ed-tc") != "00:00:00:00", what="the playhead at the end")
        self.assertEqual(self.js("return document.getElementById('ed-play').textContent;"), "▶")
        self.tab_to("#ed-start", "Start")
        press(self.app, ENTER)
        wait_until(lambda: text_of(self.app, "ed-tc") == "00:00:00:00", what="the playhead at the start")

        # Split a second in: the playhead moves with the page's keys from the timeline.
        self.tab_to("#ed-tl", "the timeline")
        for _ in range(24):
            press(self.app, "\ue014")
        press(self.app, "s")
        wait_until(lambda: self.clips() == 2, what="the split")

        out = os.path.join(self.world.elsewhere, "by-keys.mp4")
        self.tab_to("#ed-export", "Export")
        press(self.app, ENTER)
        wait_until(lambda: self.js(IN_MODAL), what="the review dialog with the focus")
        press(self.app, SPACE)  # ticks the box that has the focus
        self.tab_to(".zorv-modal .zorv-modal-buttons button:last-child", "Continue to export", most=6)
        press(self.app, ENTER)
        answer_save_dialog(out)
        wait_until(lambda: text_of(self.app, "ed-msg") == "Exported by-keys.mp4", timeout=120, what="the export")
        self.assertTrue(os.path.getsize(out) > 0)

    def test_3_a_modal_keeps_the_studio_s_keys_and_escape_closes_it_from_anywhere(self):
        self.tab_to("#ed-export", "Export")
        press(self.app, ENTER)
        wait_until(lambda: self.js(IN_MODAL), what="the review dialog with the focus")
        queued = text_of(self.app, "queue-n")
        for keys in ((CTRL, "3"), (CTRL, ENTER), (CTRL, "k"), (CTRL, "\\")):
            press(self.app, *keys)
        self.assertEqual(self.js(SHOWN_PAGE), "editor")
        self.assertEqual(text_of(self.app, "queue-n"), queued)
        self.assertTrue(self.js("return document.getElementById('palette').hidden;"))
        self.assertTrue(self.js(IN_MODAL), f"the focus left the dialog for {self.active()}")

        # A press on the backdrop leaves the keyboard in the dialog; Tab then shows its ring.
        self.app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": 8, "y": 300},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})
        self.app._call("DELETE", "/actions")  # noqa: SLF001
        self.assertTrue(self.js(IN_MODAL), f"the focus left the dialog for {self.active()}")
        press(self.app, TAB)
        self.assertNotEqual(self.js("return getComputedStyle(document.activeElement).outlineStyle;"), "none")
        # The focus is moved out by the page itself: Escape still closes the dialog, and it comes back.
        self.js("document.activeElement.blur();")
        press(self.app, ESCAPE)
        wait_until(lambda: not self.js("return !!document.querySelector('.zorv-modal');"), what="the dialog closed")
        self.assertEqual(self.active(), "ed-export")


if __name__ == "__main__":
    unittest.main()
