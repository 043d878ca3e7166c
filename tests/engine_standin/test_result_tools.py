"""Post-processing, vision and fill jobs on real pictures and clips."""
from __future__ import annotations

import json
import struct
import subprocess
import unittest

from engine_harness import EngineProcess, data_url, ffmpeg, png_header, probe, raw_rgb, stream

WIDTH, HEIGHT = 320, 240
# a red square on a flat blue background: the subject is obvious
BOX = (110, 70, 100, 100)


def raw_pixels(path: str, pix_fmt: str) -> bytes:
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"],
                          capture_output=True, check=True).stdout


class ResultToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.engine = EngineProcess()
        ffmpeg("-f", "lavfi", "-i", "color=c=0x3060a0:s=%dx%d,drawbox=x=%d:y=%d:w=%d:h=%d:color=red:t=fill"
               % ((WIDTH, HEIGHT) + BOX), "-frames:v", "1", cls.engine.path("subject.png"))
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=160x120:r=24:d=1", "-f", "lavfi", "-i", "sine=f=440:d=1",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", cls.engine.path("clip.mp4"))

    @classmethod
    def tearDownClass(cls) -> None:
        cls.engine.stop()

    def tool(self, model: str, task: str, **fields) -> str:
        result = self.engine.run(dict({"model": model, "task": task, "prompt": model}, **fields))
        self.assertEqual(len(result["files"]), 1)
        return self.engine.path(result["files"][0])

    def test_upscale_and_interpolate(self) -> None:
        self.assertEqual(png_header(self.tool("post", "upscale", source="subject.png", scale=2))[:2], (640, 480))
        video = stream(probe(self.tool("post", "upscale", source="clip.mp4", scale=3)), "video")
        self.assertEqual((video["width"], video["height"]), (480, 360))
        info = probe(self.tool("post", "interpolate", source="clip.mp4", factor=2))
        self.assertEqual(stream(info, "video")["r_frame_rate"], "48/1")
        self.assertAlmostEqual(float(info["format"]["duration"]), 1.0, delta=0.1)
        self.assertIsNotNone(stream(info, "audio"))

    def test_cutout_and_matte_separate_the_subject(self) -> None:
        centre = ((BOX[1] + BOX[3] // 2) * WIDTH + BOX[0] + BOX[2] // 2)
        cut = self.tool("vision", "cutout", source="subject.png")
        self.assertEqual(png_header(cut), (WIDTH, HEIGHT, 6))
        rgba = raw_pixels(cut, "rgba")
        self.assertEqual((rgba[3], rgba[centre * 4 + 3]), (0, 255))
        source = raw_rgb(self.engine.path("subject.png"))
        self.assertEqual(rgba[centre * 4:centre * 4 + 3], source[centre * 3:centre * 3 + 3])
        grey = raw_pixels(self.tool("vision", "matte", source="subject.png"), "gray")
        self.assertEqual((grey[0], grey[centre]), (0, 255))

    def test_depth_and_normals(self) -> None:
        ffmpeg("-f", "lavfi", "-i", "color=c=black:s=200x100,drawbox=x=100:y=0:w=100:h=100:color=white:t=fill",
               "-frames:v", "1", self.engine.path("steps.png"))
        depth = raw_pixels(self.tool("vision", "depth", source="steps.png"), "gray")
        self.assertLess(depth[50 * 200 + 10], 40)
        self.assertGreater(depth[50 * 200 + 190], 215)
        normal = raw_rgb(self.tool("vision", "normal", source="steps.png"))
        flat, edge = normal[(50 * 200 + 20) * 3:][:3], normal[(50 * 200 + 100) * 3:][:3]
        self.assertTrue(all(abs(a - b) <= 2 for a, b in zip(flat, (128, 128, 255))), flat)
        self.assertLess(edge[0], 100)  # the step rises to the right, so its normal leans left

    def test_shape_is_a_textured_height_field_glb(self) -> None:
        path = self.tool("vision", "shape", source="subject.png")
        self.assertTrue(path.endswith(".glb"))
        with open(path, "rb") as f:
            data = f.read()
        magic, version, length = struct.unpack_from("<4sII", data)
        self.assertEqual((magic, version, length), (b"glTF", 2, len(data)))
        json_length, json_kind = struct.unpack_from("<I4s", data, 12)
        gltf = json.loads(data[20:20 + json_length])
        bin_length, bin_kind = struct.unpack_from("<I4s", data, 20 + json_length)
        self.assertEqual((json_kind, bin_kind), (b"JSON", b"BIN\x00"))
        self.assertEqual(gltf["buffers"][0]["byteLength"], bin_length)
        accessors = gltf["accessors"]
        primitive = gltf["meshes"][0]["primitives"][0]
        vertices = accessors[primitive["attributes"]["POSITION"]]["count"]
        self.assertEqual(vertices, 128 * 96)
        self.assertEqual(accessors[primitive["indices"]]["count"], 127 * 95 * 6)
        for accessor in accessors:
            view = gltf["bufferViews"][accessor["bufferView"]]
            width = {"VEC3": 12, "VEC2": 8, "SCALAR": 4}[accessor["type"]]
            self.assertEqual(view["byteLength"], accessor["count"] * width)
            self.assertLessEqual(view["byteOffset"] + view["byteLength"], bin_length)
        image_view = gltf["bufferViews"][gltf["images"][0]["bufferView"]]
        start = 28 + json_length + image_view["byteOffset"]
        self.assertEqual(data[start:start + 8], b"\x89PNG\r\n\x1a\n")

    def test_inpaint_changes_only_the_masked_area(self) -> None:
        mask = self.engine.path("mask-source.png")
        ffmpeg("-f", "lavfi", "-i", "color=c=black:s=%dx%d,drawbox=x=%d:y=%d:w=%d:h=%d:color=white:t=fill"
               % ((WIDTH, HEIGHT) + BOX), "-frames:v", "1", mask)
        result = self.tool("flux3-klein", "inpaint", prompt="a green field", source="subject.png",
                           quality="fast", mask=data_url(mask), feather=8)
        self.assertEqual(png_header(result)[:2], (WIDTH, HEIGHT))
        before, after = raw_rgb(self.engine.path("subject.png")), raw_rgb(result)
        self.assertEqual(after[:WIDTH * 3 * 40], before[:WIDTH * 3 * 40])  # rows well above the mask
        centre = ((BOX[1] + BOX[3] // 2) * WIDTH + BOX[0] + BOX[2] // 2) * 3
        self.assertLess(after[centre], 200, "the red square should be painted over")

    def test_outpaint_adds_the_padding_and_keeps_the_picture(self) -> None:
        left, top, right, bottom = 16, 0, 64, 32
        result = self.tool("flux3-klein", "outpaint", prompt="continue the scene naturally", source="subject.png",
                           quality="fast", pad=[left, top, right, bottom], feather=0)
        new_w = WIDTH + left + right
        self.assertEqual(png_header(result)[:2], (new_w, HEIGHT + top + bottom))
        before, after = raw_rgb(self.engine.path("subject.png")), raw_rgb(result)
        for y in (0, 100, HEIGHT - 1):
            self.assertEqual(after[(y * new_w + left) * 3:(y * new_w + left + WIDTH) * 3],
                             before[y * WIDTH * 3:(y + 1) * WIDTH * 3], "row %d" % y)
        # the new strip continues the blue background rather than staying black
        blue = after[(100 * new_w + new_w - 1) * 3 + 2]
        self.assertGreater(blue, 80)


if __name__ == "__main__":
    unittest.main()
