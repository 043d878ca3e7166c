"""What a screen reader hears of the Editor, through the program: every edit made by key says in the
page's live region which clip it changed and where it is now, and, with the accessibility bus up, the
reader gets those words as an event; after a file dialog the keyboard is back on the named button that
opened it and "Saved …" or "Opened …" is said."""

import os
import unittest

from editor_support import EditorTestCase, answer_open_dialog, answer_save_dialog, make_numbered_video
from keyboard_support import ALT, CTRL, ENTER, SHIFT, press, tab_to, type_text
from screen_reader import Reader, reader_available, start_accessibility_bus, tree
from webdriver import wait_until

LEFT, RIGHT, DELETE = "\ue012", "\ue014", "\ue017"
SAID = "return document.getElementById('ed-said').textContent;"
ACTIVE = ("const a = document.activeElement;"
          " return a ? [a.id, a.getAttribute('aria-label') || a.textContent.trim()] : null;")


class SpokenEdits(EditorTestCase):
    reader = None

    @classmethod
    def setUpClass(cls):
        # The bus first: a program started after it joins it, as on a desktop with a screen reader on.
        cls.with_reader = reader_available()
        if cls.with_reader:
            start_accessibility_bus()
        super().setUpClass()

    @classmethod
    def prepare_world(cls, world):
        cls.video = os.path.join(world.elsewhere, "take3.mp4")
        make_numbered_video(cls.video, seconds=4)

    @classmethod
    def start_program(cls):
        super().start_program()
        if cls.with_reader:
            cls.reader = Reader(cls.driver.programs()[0])

    @classmethod
    def stop_program(cls):
        if cls.reader:
            cls.reader.stop()
        super().stop_program()

    def js(self, script, *args):
        return self.app.execute(script, *args)

    def tab_to(self, matches, what):
        tab_to(self.app, matches, what)

    def said(self, *keys, sentence):
        """Presses the keys and checks the live region says the sentence, and the reader hears it."""
        press(self.app, *keys)
        wait_until(lambda: self.js(SAID) == sentence, what=f"{sentence!r} in the live region, not {self.js(SAID)!r}")
        if self.reader:
            self.reader.hears(lambda e: e["role"] == "status bar" and e["text"] == sentence,
                              what=f"the reader to hear {sentence!r}")

    def step_playhead(self, frames):
        for _ in range(frames):
            press(self.app, RIGHT)

    def test_1_every_edit_by_key_is_said(self):
        self.tab_to("#ed-import", "Import")
        press(self.app, ENTER)
        answer_open_dialog(self.video)
        wait_until(lambda: self.js("return !!document.querySelector('#ed-pool .ed-asset');"), timeout=20,
                   what="the imported file in the pool")
        self.tab_to("#ed-pool .ed-asset", "the pool row")
        press(self.app, ENTER)
        wait_until(lambda: self.js("return document.querySelectorAll('#ed-tl .ed-clip').length;") == 2,
                   what="the clip and its sound placed")

        self.tab_to("#ed-tl", "the timeline")
        self.step_playhead(48)
        # The picture and its sound are cut together: the file is named once.
        self.said("s", sentence="take3.mp4 split at 00:00:02:00")
        self.tab_to("#ed-tl .ed-clip", "the clips")
        wait_until(lambda: self.js("return document.activeElement.getAttribute('aria-label');")
                   == "clip take3.mp4 on V1, 00:00:02:00 to 00:00:04:00", what="the clip under the playhead focused")
        self.said(ENTER, sentence="take3.mp4 selected")
        self.said(".", sentence="take3.mp4 moved to 00:00:02:01")
        # The playhead (2:00) now stands just before the clip: a trim to it would grow the clip.
        self.said(SHIFT, "[", sentence="Nothing trimmed: the playhead is outside take3.mp4. "
                                       "Move it into the clip to trim its start.")
        self.step_playhead(12)
        self.said(SHIFT, "]", sentence="take3.mp4 end trimmed to 00:00:02:12")
        # The keyboard on the first piece, the second still selected: Delete says which one went.
        press(self.app, ALT, LEFT)
        self.said(DELETE, sentence="Deleted the selected clip take3.mp4 on V1 at 00:00:02:01")
        self.assertEqual(self.js("return document.querySelectorAll('#ed-tl .ed-row[data-track=\"t1\"] .ed-clip').length;"),
                         1)
        self.said(CTRL, "z", sentence="Undo: delete")
        self.said(CTRL, "z", sentence="Undo: trim")
        self.said(CTRL, "y", sentence="Redo: trim")
        # The same words again are heard again.
        self.said(CTRL, "z", sentence="Undo: trim")
        self.said(CTRL, "z", sentence="Undo: move")

    def test_2_after_a_file_dialog_the_keyboard_is_on_its_button_and_the_result_is_said(self):
        saved = os.path.join(self.world.elsewhere, "spoken.zorvedit")
        for button, answer, sentence in (("ed-save", lambda: answer_save_dialog(saved), "Saved spoken.zorvedit"),
                                         ("ed-open", lambda: answer_open_dialog(saved), "Opened spoken.zorvedit")):
            self.tab_to(f"#{button}", button)
            press(self.app, ENTER)
            if self.reader:
                self.reader.forget()
            answer()
            wait_until(lambda: self.js(SAID) == sentence, timeout=20, what=f"{sentence!r}, not {self.js(SAID)!r}")
            self.assertEqual(self.js(ACTIVE), [button, button[3:].title()])
            if self.reader:
                self.reader.hears(lambda e: e["role"] == "status bar" and e["text"] == sentence,
                                  what=f"the reader to hear {sentence!r}")
                # The window given back to the studio puts the reader on the button, by its name.
                self.reader.hears(lambda e: e["event"].startswith("object:state-changed:focused")
                                  and e["role"] == "push button" and e["name"] == button[3:].title(),
                                  what=f"the reader on the {button} button")


    def test_3_the_mode_switch_a_colour_wheel_and_the_palette_say_where_they_are(self):
        # The playhead on the first piece, which colour mode then grades.
        self.tab_to("#ed-tl", "the timeline")
        press(self.app, "\ue011")  # Home
        self.tab_to('#pagebar button[data-mode="color"]', "the page bar's Color")
        press(self.app, ENTER)
        wait_until(lambda: self.js("return !!document.querySelector('canvas[aria-label=\"Gain colour wheel\"]');"),
                   what="the colour panel")
        pressed = "return [...document.querySelectorAll('#pagebar button[data-mode]')].map(b => [b.textContent.trim(), b.getAttribute('aria-pressed')]);"
        self.assertEqual(self.js(pressed), [["Edit", "false"], ["Color", "true"]])
        self.tab_to('canvas[aria-label="Gain colour wheel"]', "the Gain wheel")
        press(self.app, RIGHT)
        wait_until(lambda: self.js("return document.activeElement.getAttribute('aria-valuetext');")
                   == "red 1.010, green 0.995, blue 0.995", what="the wheel moved")
        if not self.reader:
            return
        nodes = [n for n, _ in tree(self.driver.programs()[0])]
        toggles = {n["name"]: "pressed" in n["states"] or "checked" in n["states"]
                   for n in nodes if n["role"] == "toggle button" and n["name"] in ("Edit", "Color")}
        self.assertEqual(toggles, {"Edit": False, "Color": True})
        wheel = next(n for n in nodes if n["role"] == "slider" and n["name"] == "Gain colour wheel")
        # Its numbers, not a half of 0 to 100 whatever the grade.
        self.assertEqual(wheel["value"]["text"], "red 1.010, green 0.995, blue 0.995")
        self.assertEqual((wheel["value"]["min"], wheel["value"]["max"]), (0, 1))
        self.assertAlmostEqual(wheel["value"]["now"], 0.02, places=3)
        # A page opened from the palette is where the keyboard lands, read by its name.
        self.reader.forget()
        press(self.app, CTRL, "k")
        wait_until(lambda: self.js("return document.activeElement.id;") == "palette-input", what="the palette")
        type_text(self.app, "#palette-input", "go to library")
        press(self.app, ENTER)
        self.reader.hears(lambda e: e["event"].startswith("object:state-changed:focused") and e["name"] == "Library"
                          and e["role"] != "link", what="the reader on the Library page")



if __name__ == "__main__":
    unittest.main()
