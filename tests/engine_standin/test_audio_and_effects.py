"""Audio and effect jobs: real WAV and MP4 results, checked with ffprobe and ffmpeg's meters."""
from __future__ import annotations

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from engine_harness import EngineProcess, ffmpeg, png_header, probe, raw_rgb, stream


def duration(path: str) -> float:
    return float(probe(path)["format"]["duration"])


def mean_volume(path: str) -> float:
    report = subprocess.run(["ffmpeg", "-i", path, "-af", "volumedetect", "-f", "null", "-"],
                            capture_output=True, text=True).stderr
    return float(re.search(r"mean_volume: (-?[\d.]+) dB", report).group(1))


class AudioTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.engine = EngineProcess()
        # tone, silence, tone
        ffmpeg("-f", "lavfi", "-i", "aevalsrc=exprs='0.5*sin(2*PI*440*t)*between(mod(t,1.5),0,0.5)':s=48000:d=2",
               cls.engine.path("beeps.wav"))
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=64x48:r=24:d=0.5", "-pix_fmt", "yuv420p", cls.engine.path("mute.mp4"))

    @classmethod
    def tearDownClass(cls) -> None:
        cls.engine.stop()

    def audio(self, task: str, **fields) -> dict:
        return self.engine.run(dict({"model": "audio", "task": task, "prompt": "audio"}, **fields))

    def test_speak_renders_a_wav(self) -> None:
        result = self.audio("speak", prompt="Hello from the stand-in engine.", voice="am_adam", speed=1.2)
        audio = stream(probe(self.engine.path(result["files"][0])), "audio")
        self.assertEqual(audio["codec_name"], "pcm_s16le")
        self.assertGreater(duration(self.engine.path(result["files"][0])), 0.5)

    def test_synth_kinds_have_the_asked_length(self) -> None:
        for kind, seconds in (("sine", 1.0), ("square", 0.5), ("noise", 0.25), ("sweep", 1.5)):
            with self.subTest(kind=kind):
                path = self.engine.path(self.audio("synth", kind=kind, freq=330, seconds=seconds)["files"][0])
                self.assertTrue(path.endswith(".wav"))
                self.assertEqual(stream(probe(path), "audio")["sample_rate"], "48000")
                self.assertAlmostEqual(duration(path), seconds, delta=0.01)

    def test_enhance_applies_the_gain(self) -> None:
        path = self.engine.path(self.audio("enhance", source="beeps.wav", gain_db=-12, highpass=0, lowpass=0,
                                           denoise=False, eq_low=0, eq_mid=0, eq_high=0, normalize=False)["files"][0])
        self.assertAlmostEqual(mean_volume(path), mean_volume(self.engine.path("beeps.wav")) - 12, delta=1.0)
        filtered = self.audio("enhance", source="beeps.wav", gain_db=0, highpass=100, lowpass=8000, denoise=True,
                              eq_low=3, eq_mid=-2, eq_high=1, normalize=True)
        self.assertAlmostEqual(duration(self.engine.path(filtered["files"][0])), 2.0, delta=0.05)

    def test_transcribe_lists_the_sound_segments(self) -> None:
        result = self.audio("transcribe", source="beeps.wav", language="en")
        self.assertEqual([os.path.splitext(n)[1] for n in result["files"]], [".srt", ".txt"])
        self.assertIn("no speech recognition", result["caption"])
        self.assertEqual(result["caption"].count("[sound]"), 2)
        with open(self.engine.path(result["files"][0]), encoding="utf-8") as srt:
            self.assertEqual(re.findall(r"(\d\d:\d\d:\d\d,\d{3}) -->", srt.read()), ["00:00:00,000", "00:00:01,500"])
        failed = self.engine.finish(self.engine.submit(
            {"model": "audio", "task": "transcribe", "prompt": "audio", "source": "mute.mp4"}))
        self.assertEqual((failed["state"], failed["message"]), ("error", "The source has no sound"))


class SpeechWithoutSynthesiserTest(unittest.TestCase):
    def test_tones_stand_in_for_speech(self) -> None:
        tools = tempfile.mkdtemp()
        for tool in ("ffmpeg", "ffprobe"):
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
        engine = EngineProcess(env={"PATH": tools})
        try:
            short = engine.run({"model": "audio", "task": "speak", "prompt": "one", "voice": "af_heart", "speed": 1})
            long = engine.run({"model": "audio", "task": "speak", "prompt": "one two three four five six",
                               "voice": "af_heart", "speed": 1})
            self.assertGreater(duration(engine.path(long["files"][0])), 3 * duration(engine.path(short["files"][0])))
        finally:
            engine.stop()
            shutil.rmtree(tools)


class EffectsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.engine = EngineProcess()
        ffmpeg("-f", "lavfi", "-i", "color=c=0x404040:s=160x120", "-frames:v", "1", "-pix_fmt", "rgb24",
               cls.engine.path("grey.png"))
        ffmpeg("-f", "lavfi", "-i", "color=c=white:s=80x60", "-frames:v", "1", "-pix_fmt", "rgb24",
               cls.engine.path("white.png"))
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=160x120:r=24:d=2", "-f", "lavfi", "-i", "sine=f=440:d=2",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", cls.engine.path("clip.mp4"))
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
               cls.engine.path("silent.mp4"))

    @classmethod
    def tearDownClass(cls) -> None:
        cls.engine.stop()

    def fx(self, task: str, **fields) -> str:
        result = self.engine.run(dict({"model": "fx", "task": task, "prompt": "fx"}, **fields))
        return self.engine.path(result["files"][0])

    def test_stills_stay_stills(self) -> None:
        grey = raw_rgb(self.engine.path("grey.png"))[0]
        graded = self.fx("grade", source="grey.png", exposure=1, contrast=1, saturation=1)
        self.assertEqual(png_header(graded)[:2], (160, 120))
        self.assertAlmostEqual(raw_rgb(graded)[0], grey * 2, delta=4)
        merged = self.fx("merge", source="grey.png", source2="white.png", amount=0.5)
        self.assertAlmostEqual(raw_rgb(merged)[0], (grey + 255) / 2, delta=4)
        self.assertEqual(png_header(self.fx("blur", source="grey.png", amount=4))[:2], (160, 120))

    def test_videos_keep_size_length_and_sound(self) -> None:
        for task, fields in (("blur", {"amount": 6}), ("grade", {"exposure": -0.5, "saturation": 0.5}),
                             ("merge", {"source2": "white.png", "amount": 0.3})):
            with self.subTest(task=task):
                info = probe(self.fx(task, source="clip.mp4", **fields))
                video = stream(info, "video")
                self.assertEqual((video["width"], video["height"], video["nb_read_frames"]), (160, 120, "48"))
                self.assertIsNotNone(stream(info, "audio"))

    def test_trim_and_join(self) -> None:
        trimmed = self.fx("trim", source="clip.mp4", start=0.5, end=1.5)
        self.assertAlmostEqual(duration(trimmed), 1.0, delta=0.1)
        to_end = self.fx("trim", source="clip.mp4", start=1.5, end=0)
        self.assertAlmostEqual(duration(to_end), 0.5, delta=0.1)
        joined = probe(self.fx("join", source="clip.mp4", source2="silent.mp4"))
        video = stream(joined, "video")
        self.assertEqual((video["width"], video["height"], video["r_frame_rate"]), (160, 120, "24/1"))
        self.assertAlmostEqual(float(joined["format"]["duration"]), 3.0, delta=0.15)
        self.assertIsNotNone(stream(joined, "audio"))


if __name__ == "__main__":
    unittest.main()
