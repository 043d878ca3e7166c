"""The Cut and Deliver pages on the bundled engine: a trim and a join checked with ffprobe, H.264 and
ProRes deliveries after the review dialog, and a delivery whose ffmpeg is killed."""

import os

import re

from bundled_engine import OPTIONS, StudioOnBundledEngine, probe
from frame_support import click, text_of
from harness import make_video
from keyboard_support import ESCAPE, press
from program_ffmpeg import program_ffmpeg_held
from webdriver import wait_until


class CutAndDeliver(StudioOnBundledEngine):
    @classmethod
    def prepare_world(cls, world):
        make_video(world.output_file("long.mp4"), seconds=4)
        os.makedirs(world.output_file("takes"), exist_ok=True)
        make_video(os.path.join(world.output_file("takes"), "long.mp4"), seconds=1)
        make_video(world.output_file("short.mp4"), seconds=2)
        make_video(world.output_file("reel.mp4"), seconds=2)  # its export's ffmpeg is killed
        os.makedirs(world.output_file("trip"), exist_ok=True)
        make_video(os.path.join(world.output_file("trip"), "beach.mp4"), seconds=1)

    def saved_file(self, message_id, timeout=180):
        text = self.wait_text(message_id, lambda t: t.startswith(("Saved ", "Failed", "Export failed")),
                              f"{message_id} to report", timeout=timeout)
        self.assertTrue(text.startswith("Saved "), text)
        return text[len("Saved "):]

    def confirm_review(self):
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal input[type=checkbox]');"),
                   what="the review dialog")
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal-buttons button:last-child")

    def test_cut_offers_top_level_clips_and_trims_half_a_second_to_one_and_a_half(self):
        self.show("cut")
        names = [v for _, v in self.listed("ct-src")]
        self.assertTrue({"long.mp4", "short.mp4"} <= set(names), names)
        self.assertNotIn("beach.mp4", names)
        self.choose("ct-src", "long.mp4")
        wait_until(lambda: self.app.execute("return document.getElementById('ct-vid').readyState >= 1;"),
                   what="the clip in the player")
        # The player's own controls are built once it has a clip, not while the studio starts.
        self.assertTrue(self.app.execute("return document.getElementById('ct-vid').controls;"))
        self.app.execute("document.getElementById('ct-vid').currentTime = 0.5;")
        wait_until(lambda: self.app.execute("return !document.getElementById('ct-vid').seeking;"), what="the seek")
        self.press("#ct-in")
        self.assertEqual(self.app.execute("return document.getElementById('ct-start').value;"), "0.5")
        self.type_into("ct-end", "1.5")
        self.press("#ct-trim")
        name = self.saved_file("ct-msg")
        path = self.world.output_file(name)
        self.assertAlmostEqual(probe(path)["duration"], 1.0, delta=0.15)
        self.assertIn(f"{self.world.engine_output}/{name}", self.announced())
        wait_until(lambda: name in [v for _, v in self.app.execute(OPTIONS, "ct-src")], what="the trim in the list")
        self.assertEqual(self.app.execute("return document.getElementById('ct-src').value;"), "long.mp4")

    def test_cut_joins_two_clips_into_one_as_long_as_both(self):
        self.show("cut")
        self.listed("ct-src")
        self.choose("ct-src", "short.mp4")
        self.choose("ct-src2", "long.mp4")
        self.press("#ct-join")
        name = self.saved_file("ct-jmsg")
        info = probe(self.world.output_file(name))
        self.assertAlmostEqual(info["duration"], 6.0, delta=0.25)
        self.assertEqual((info["width"], info["height"]), (320, 240))

    def test_deliver_exports_h264_and_prores_after_the_review(self):
        self.show("deliver")
        options = self.listed("dl-src")
        self.assertIn(["beach.mp4", "trip/beach.mp4"], options)
        self.assertIn(["long.mp4 (output folder)", "long.mp4"], options)
        self.assertIn(["long.mp4 (takes)", "takes/long.mp4"], options)
        self.choose("dl-src", "short.mp4")
        self.press("#dl-go")
        self.confirm_review()
        h264 = self.saved_file("dl-msg")
        self.assertTrue(h264.startswith(os.path.join(self.world.engine_output, "exports")), h264)
        info = probe(h264)
        self.assertEqual((info["codec"], info["width"], info["height"]), ("h264", 320, 240))
        self.assertAlmostEqual(info["duration"], 2.0, delta=0.2)

        self.choose("dl-codec", "prores")
        self.choose("dl-size", "1080")
        self.choose("dl-fps", "25")
        self.press("#dl-go")
        self.confirm_review()
        prores = self.saved_file("dl-msg")
        self.assertTrue(prores.endswith("_prores_25fps_1080p_" + prores.rsplit("_", 1)[1]), prores)
        info = probe(prores)
        self.assertEqual((info["codec"], info["width"], info["height"]), ("prores", 1440, 1080))
        self.assertTrue(prores.endswith(".mov"))

    def test_deliver_cancelled_in_the_review_exports_nothing(self):
        self.show("deliver")
        self.listed("dl-src")
        before = os.listdir(self.world.engine_output)
        self.press("#dl-go")
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal');"), what="the dialog")
        click(self.app, ".zorv-modal-buttons button:first-child")
        self.assertEqual(text_of(self.app, "dl-msg"), "Export cancelled.")
        self.assertEqual(os.listdir(self.world.engine_output), before)
        # Escape is no answer: the line keeps what it said.
        self.app.execute("document.getElementById('dl-msg').textContent = 'Saved earlier.mp4';")
        self.press("#dl-go")
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal');"), what="the dialog")
        press(self.app, ESCAPE)
        wait_until(lambda: not self.app.execute("return !!document.querySelector('.zorv-modal');"), what="it closed")
        self.assertEqual(text_of(self.app, "dl-msg"), "Saved earlier.mp4")
        self.assertEqual(self.app.execute("return document.activeElement.id;"), "dl-go")
        self.assertEqual(os.listdir(self.world.engine_output), before)

    def test_deliver_names_the_encoder_that_runs_and_opens_the_output_folder_with_a_word(self):
        self.show("deliver")
        labels = wait_until(lambda: (lambda o: o if o[0][0] != "H.264" else None)(self.app.execute(OPTIONS, "dl-codec")),
                            what="the encoders named")
        encoders = self.invoke("export_encoders")["ok"]
        nvenc = encoders[0]["encoder"] == "h264_nvenc"
        self.assertEqual(labels[0], ["H.264 (NVENC)" if nvenc else "H.264 (CPU, libx264)", "h264"])
        self.assertTrue(all(re.fullmatch(r"(H\.264|HEVC|AV1) \((NVENC|CPU, \w+)\)|ProRes HQ", t) for t, _ in labels),
                        labels)
        self.press("#dl-open")
        self.wait_text("dl-omsg", lambda t: t.startswith("Opened"), "the folder opened")
        self.assertEqual(text_of(self.app, "dl-omsg"), f"Opened {self.world.engine_output} in the file manager.")

    def test_deliver_whose_ffmpeg_is_killed_says_so_leaves_no_file_and_exports_again(self):
        self.show("deliver")
        self.listed("dl-src")
        wait_until(lambda: "prores" in [v for _, v in self.app.execute(OPTIONS, "dl-codec")], what="the encoders")
        exports = os.path.join(self.world.engine_output, "exports")
        os.makedirs(exports, exist_ok=True)
        before = sorted(os.listdir(exports))
        self.choose("dl-src", "reel.mp4")
        self.choose("dl-codec", "prores")
        self.choose("dl-size", "1080")
        # The export's ffmpeg writes its file by a descriptor of the program's, so its own flag tells it.
        with program_ffmpeg_held(self.world, "+faststart") as held:
            self.press("#dl-go")
            self.confirm_review()
            held.wait()
            held.kill()
        self.wait_text("dl-msg", lambda t: t.startswith("Export failed"), "the export to fail")
        self.assertEqual(text_of(self.app, "dl-msg"), "Export failed: ffmpeg stopped before it finished (killed)")
        self.assertEqual(sorted(os.listdir(exports)), before)  # no partial file, hidden or not
        self.assertFalse(self.app.execute("return document.getElementById('dl-go').disabled;"))

        self.choose("dl-src", "short.mp4")
        self.choose("dl-codec", "h264")
        self.press("#dl-go")
        self.confirm_review()
        saved = self.saved_file("dl-msg")
        self.assertEqual(probe(saved)["codec"], "h264")
        self.assertEqual(sorted(os.listdir(exports)), sorted(before + [os.path.basename(saved)]))
