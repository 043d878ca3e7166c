"""The Fairlight page on the bundled engine: a tone made, played and announced, then transcribed
and cleaned up from the page's own list; the checks that stop a tool before any job; the audio of
an earlier run offered after a restart."""

import os
import time
import wave

from bundled_engine import StudioOnBundledEngine, probe
from frame_support import text_of
from harness import make_png
from library_support import card_titles
from webdriver import wait_until

SOURCE_LISTS = ("fl-src", "fl-esrc")


def options(app, select_id):
    return app.execute("return [...document.getElementById(arguments[0]).options].map(o => o.value);", select_id)


def write_wav(path, modified):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(16000)
        w.writeframes(b"\0\0" * 1600)
    os.utime(path, (modified, modified))


class OnFairlight(StudioOnBundledEngine):
    def setUp(self):
        self.show("fairlight")
        self.listed("fl-src")

    def saved(self, message_id):
        text = self.wait_text(message_id, lambda t: t.startswith(("Saved ", "Failed")), f"{message_id} to report",
                              timeout=180)
        self.assertTrue(text.startswith("Saved "), text)
        return text[len("Saved "):]


class FairlightPage(OnFairlight):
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


class FairlightAfterRestart(OnFairlight):
    """The output folder holds the audio results of an earlier run before the program starts."""

    EARLIER = [f"take{i}.wav" for i in range(1, 6)]  # oldest first

    @classmethod
    def prepare_world(cls, world):
        hour_ago = time.time() - 3600
        for minutes, name in enumerate(cls.EARLIER):
            write_wav(world.output_file(name), hour_ago + 60 * minutes)
        os.makedirs(world.output_file("takes"))
        write_wav(world.output_file("takes/deep.wav"), hour_ago + 600)
        make_png(world.output_file("still.png"))

    def test_earlier_audio_is_offered_newest_first_and_a_new_result_on_top(self):
        newest_first = self.EARLIER[::-1]
        for select in SOURCE_LISTS:
            wait_until(lambda s=select: options(self.app, s) == newest_first, what=f"{select} to list the earlier takes")
        self.assertEqual(self.app.execute("return document.getElementById('fl-src').value;"), "take5.wav")

        self.show("library")
        wait_until(lambda: card_titles(self.app) == ["still.png"], what="the Library to show its one picture")
        self.show("fairlight")

        self.press("#fl-synth")
        tone = self.saved("fl-synth-msg")
        for select in SOURCE_LISTS:
            wait_until(lambda s=select: options(self.app, s) == [tone, *newest_first],
                       what=f"{select} to offer the tone on top")
