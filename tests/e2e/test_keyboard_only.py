"""The studio with the keyboard alone, through the program: the first Tab lands in the page, the Editor
takes a clip from import to export without the mouse, and while a modal is open the studio's shortcuts
leave it alone and Escape closes it wherever the focus went. A clip is selected, moved, trimmed, deleted
and brought back by keys, a colour wheel takes its arrows from the playhead, and a Fusion wire is made
and cut without the mouse."""

import json
import os
import unittest

from editor_support import answer_open_dialog, answer_save_dialog, autosaved, make_numbered_video
from frame_support import text_of, wait_for_studio
from harness import ProgramTestCase
from keyboard_support import ALT, CTRL, ENTER, ESCAPE, SHIFT, TAB, focused, press, tab_to, type_text
from webdriver import wait_until

SPACE = " "
LEFT, UP, RIGHT = "\ue012", "\ue013", "\ue014"
DELETE, END = "\ue017", "\ue010"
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
        return focused(self.app)

    def tab_to(self, matches, what, most=200):
        tab_to(self.app, matches, what, most)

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

    def focused_clip(self):
        return self.js("const a = document.activeElement;"
                       " return a && a.matches('#ed-tl .ed-clip') ? [a.dataset.clip, a.getAttribute('aria-label')] : null;")

    def v1_clips(self):
        """What a screen reader reads of each clip drawn on the first video track."""
        return self.js("return [...document.querySelectorAll('#ed-tl .ed-row[data-track=\"t1\"] .ed-clip')]"
                       ".map(b => b.getAttribute('aria-label'));")

    def test_4_a_clip_selected_moved_trimmed_deleted_and_brought_back_by_keys(self):
        # From the split of the second test: V1 holds 0-24 and 24-48, the playhead stands at 24.
        self.tab_to("#ed-tl .ed-clip", "the timeline's clips")
        wait_until(lambda: (self.focused_clip() or [None, ""])[1].startswith("clip numbers.mp4 on V1, 00:00:01:00"),
                   what="the clip under the playhead to have the focus")
        press(self.app, ALT, LEFT)
        self.assertEqual(self.focused_clip()[1], "clip numbers.mp4 on V1, 00:00:00:00 to 00:00:01:00")
        press(self.app, ALT, RIGHT)
        second = self.focused_clip()[0]
        press(self.app, ENTER)
        wait_until(lambda: self.focused_clip()[1].endswith(", selected"), what="the clip selected")
        press(self.app, ".")
        wait_until(lambda: self.focused_clip()[1] == "clip numbers.mp4 on V1, 00:00:01:01 to 00:00:02:01, selected",
                   what="the clip a frame later")
        # The playhead 5 frames before the end, then the clip's end trimmed to it.
        press(self.app, END)
        for _ in range(5):
            press(self.app, LEFT)
        wait_until(lambda: text_of(self.app, "ed-tc") == "00:00:01:20", what="the playhead at 1:20")
        press(self.app, SHIFT, "]")
        wait_until(lambda: self.focused_clip()[1] == "clip numbers.mp4 on V1, 00:00:01:01 to 00:00:01:20, selected",
                   what="the end trimmed to the playhead")
        press(self.app, DELETE)
        wait_until(lambda: len(self.v1_clips()) == 1, what="the clip deleted")
        self.assertEqual(self.focused_clip()[1], "clip numbers.mp4 on V1, 00:00:00:00 to 00:00:01:00",
                         "the focus went to the clip beside it")
        press(self.app, CTRL, "z")
        wait_until(lambda: len(self.v1_clips()) == 2, what="the delete undone")

        saved = os.path.join(self.world.elsewhere, "by-keys.zorvedit")
        self.tab_to("#ed-save", "Save")
        press(self.app, ENTER)
        answer_save_dialog(saved)
        wait_until(lambda: os.path.exists(saved), what="the project saved")
        with open(saved, encoding="utf-8") as f:
            project = json.load(f)
        v1 = next(t for t in project["tracks"] if t["name"] == "V1")
        self.assertEqual([[c["id"], c["start"], c["duration"]] for c in v1["clips"]][1], [second, 25, 19])

    def test_5_a_focused_colour_wheel_takes_the_arrows_and_the_playhead_stays(self):
        press(self.app, "\ue011")  # Home: the playhead on the first clip, which colour mode then grades
        wait_until(lambda: text_of(self.app, "ed-tc") == "00:00:00:00", what="the playhead at the start")
        self.tab_to('#pagebar button[data-mode="color"]', "the page bar's Color")
        press(self.app, ENTER)
        wait_until(lambda: self.js("return !!document.querySelector('canvas[aria-label=\"Gain colour wheel\"]');"),
                   what="the colour panel")
        playhead = text_of(self.app, "ed-tc")
        self.tab_to('canvas[aria-label="Gain colour wheel"]', "the Gain wheel")
        before = self.js("return document.activeElement.getAttribute('aria-valuetext');")
        self.assertEqual(before, "red 1.000, green 1.000, blue 1.000")
        press(self.app, RIGHT)
        press(self.app, SHIFT, UP)
        wait_until(lambda: self.js("return document.activeElement.getAttribute('aria-valuetext');")
                   == "red 1.010, green 0.908, blue 1.082", what="the wheel moved")
        self.assertEqual(text_of(self.app, "ed-tc"), playhead, "the playhead stayed")
        # Each press is a step of the grade, written to the autosave on disk.
        graded = lambda: [[round(v, 4) for v in c["grade"]["gain3"]] for c in autosaved(self.world)["tracks"][0]["clips"]]
        wait_until(lambda: [1.01, 0.9084, 1.0816] in graded(), what="the grade in the autosave")
        self.tab_to('#pagebar button[data-mode="edit"]', "the page bar's Edit")
        press(self.app, ENTER)

    def test_6_a_fusion_wire_made_and_cut_by_keys(self):
        self.js("localStorage.removeItem('zorv.fusion.graph');")
        self.js("document.querySelector('#nav a[data-page=\"fusion\"]').click();")
        wait_until(lambda: self.js(SHOWN_PAGE) == "fusion", what="the Fusion page")
        wires = "return JSON.parse(localStorage.getItem('zorv.fusion.graph') || '{\"wires\": []}').wires.length;"
        self.tab_to("#fu-clear", "Clear")
        press(self.app, ENTER)
        for add in ("Prompt", "Generate"):
            self.tab_to(f'.fu-toolbar button[data-add="{add.lower()}"]', add)
            press(self.app, ENTER)
        self.tab_to('.fu-dot.out[aria-label="Prompt 1, output text"]', "Prompt's output")
        press(self.app, ENTER)
        self.tab_to('.fu-dot.in[aria-label="Generate 1, input prompt"]', "Generate's prompt input")
        press(self.app, ENTER)
        wait_until(lambda: text_of(self.app, "fu-status") == "Connected", what="the wire")
        self.assertEqual(self.js(wires), 1)
        # Escape lets a chosen output go: Enter on an input then makes nothing.
        self.tab_to('.fu-dot.out[aria-label="Generate 1, output media"]', "Generate's output")
        press(self.app, ENTER)
        press(self.app, ESCAPE)
        self.assertEqual(text_of(self.app, "fu-status"), "Wire cancelled")
        self.tab_to('.fu-dot.in[aria-label="Generate 1, input prompt"]', "Generate's prompt input")
        press(self.app, DELETE)
        wait_until(lambda: text_of(self.app, "fu-status") == "Wire removed", what="the wire cut")
        self.assertEqual(self.js(wires), 0)
        # Deleting a node hands the focus to the node beside it, named in its delete button.
        self.tab_to('button[aria-label="Delete node Prompt 1"]', "Prompt's delete button")
        press(self.app, ENTER)
        wait_until(lambda: self.js("return document.activeElement.matches('.fu-node[aria-label=\"Generate 1\"]');"),
                   what="the focus on the Generate node")


if __name__ == "__main__":
    unittest.main()
