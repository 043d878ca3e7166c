"""Generation jobs: pictures and clips of the asked size, repeatable from prompt and seed."""
from __future__ import annotations

import hashlib
import unittest

from engine_harness import EngineProcess, data_url, png_header, probe, stream


def digest(path: str) -> str:
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class GenerationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.engine = EngineProcess()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.engine.stop()

    def image(self, prompt: str, seed: int, **extra) -> str:
        record = dict({"model": "flux3-klein", "task": "t2i", "prompt": prompt, "seed": seed,
                       "quality": "fast", "width": 320, "height": 192}, **extra)
        result = self.engine.run(record)
        self.assertEqual(len(result["files"]), 1)
        self.assertEqual(result["step"], result["steps"])
        return self.engine.path(result["files"][0])

    def test_text_to_image_is_repeatable_and_follows_the_prompt(self) -> None:
        first = self.image("a lighthouse in a storm", 7)
        self.assertEqual(png_header(first), (320, 192, 2))
        self.assertEqual(digest(first), digest(self.image("a lighthouse in a storm", 7)))
        self.assertNotEqual(digest(first), digest(self.image("a lighthouse in a storm", 8)))
        self.assertNotEqual(digest(first), digest(self.image("neon city at sunset", 7)))

    def test_default_size_and_steps_of_each_model(self) -> None:
        for model, quality, steps in (("flux3-klein", "best", 16), ("qwen-image", "best", 20),
                                      ("z-image-turbo", "draft", 6)):
            with self.subTest(model=model):
                result = self.engine.run({"model": model, "task": "t2i", "prompt": "a cat", "quality": quality})
                self.assertEqual(result["steps"], steps)
                self.assertEqual(png_header(self.engine.path(result["files"][0]))[:2], (1024, 1024))
                self.assertEqual(self.engine.get("/v1/health")[1]["active"], model)

    def test_edit_keeps_the_reference_size_and_changes_it(self) -> None:
        source = self.image("grey hills", 1)
        result = self.engine.run({"model": "flux3-klein", "task": "edit", "prompt": "golden sunset",
                                  "references": [data_url(source)], "quality": "fast"})
        edited = self.engine.path(result["files"][0])
        self.assertEqual(png_header(edited)[:2], (320, 192))
        self.assertNotEqual(digest(edited), digest(source))

    def test_text_and_image_to_video(self) -> None:
        source = self.image("forest", 3)
        cases = [
            ({"model": "ltx-2.5", "task": "t2v", "frames": 25, "width": 320, "height": 180}, 320, 180, 25, "24/1"),
            ({"model": "wan-2.2", "task": "t2v", "frames": 9, "width": 161, "height": 91, "fps": 12},
             162, 92, 9, "12/1"),
            ({"model": "ltx-2.5", "task": "i2v", "frames": 17, "references": [data_url(source)]},
             320, 192, 17, "24/1"),
        ]
        for extra, width, height, frames, rate in cases:
            with self.subTest(task=extra["task"], model=extra["model"]):
                result = self.engine.run(dict({"prompt": "waves", "quality": "draft"}, **extra))
                name = result["files"][0]
                self.assertTrue(name.endswith(".mp4"))
                video = stream(probe(self.engine.path(name)), "video")
                self.assertEqual((video["codec_name"], video["width"], video["height"]), ("h264", width, height))
                self.assertEqual((int(video["nb_read_frames"]), video["r_frame_rate"]), (frames, rate))


if __name__ == "__main__":
    unittest.main()
