"""The Fairlight page on the bundled engine: a tone made, played and announced, then transcribed
and cleaned up from the page's own list; the checks that stop a tool before any job."""

import os

from bundled_engine import StudioOnBundledEngine, probe
from frame_support import text_of
from webdriver import wait_until


class FairlightPage(StudioOnBundledEngine):
    def setUp(self):
        self.show("fairlight")

    def saved(self, message_id):
        text = self.wait_text(message_id, lambda t: t.startswith(("Saved ", "Failed")), f"{message_id} to report",
                              timeout=180)
        self.assertTrue(text.startswith("Saved "), text)
        return text[len("Saved "):]

    def test_checks_stop_each_tool_before_a_job(self):
        self.assertEqual(self.app.execute("return document.getElementById('fl-src').options[0].textContent;"),
                         "No audio or video in the output folder")
        for button, message in (("fl-go", "fl-go-msg"), ("fl-enh", "fl-enh-msg")):
            self.press(f"#{button}")
            self.assertEqual(text_of(self.app, message), "Pick a file.")
        self.type_into("fl-text", "   ")
        self.press("#fl-speak")
        self.assertEqual(text_of(self.app, "fl-speak-msg"), "Write a script first.")

    def test_tone_is_made_played_announced_and_offered_to_the_other_tools(self):
        self.press("#fl-synth")
        name = self.saved("fl-synth-msg")
        path = self.world.output_file(name)
        self.assertAlmostEqual(probe(path)["duration"], 2.0, delta=0.05)
        self.assertIn(f"{self.world.engine_output}/{name}", self.announced())
        wait_until(lambda: self.app.execute(
            "const p = document.getElementById('fl-splay'); return !p.hidden && p.currentTime > 0;"),
            what="the tone to play")
        for select in ("fl-src", "fl-esrc"):
            self.assertEqual(self.app.execute(f"return document.getElementById('{select}').value;"), name)

        self.type_into("fl-lang", " en ")
        self.press("#fl-go")
        files = self.saved("fl-go-msg").split(", ")
        self.assertEqual(sorted(os.path.splitext(f)[1] for f in files), [".srt", ".txt"])
        self.assertIn("[sound]", self.app.execute("return document.getElementById('fl-out').value;"))

        self.press("#fl-enh")
        cleaned = self.saved("fl-enh-msg")
        self.assertTrue(os.path.isfile(self.world.output_file(cleaned)))
        self.assertTrue(self.app.execute("const p = document.getElementById('fl-eplay'); return !p.hidden && p.paused;"))
        self.assertEqual(self.app.execute("return document.getElementById('fl-src').value;"), name)
        self.wait_in_pool(f"{self.world.engine_output}/{name}")
