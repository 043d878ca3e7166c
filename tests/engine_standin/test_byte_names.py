"""Tools on files whose names are not UTF-8, named in requests and answers as the page names them."""
from __future__ import annotations

import os
import re
import unittest

from engine_harness import EngineProcess, ffmpeg, png_header, probe, stream

MARK = "\ufdd0"
# A Latin-1 name beside the name its bad byte reads as with replacement: two files, each of its own
# size and length, so a result shows which one was read.
SOURCES = ((b"caf\xe9", 40, 1), ("caf\ufffd".encode("utf-8"), 60, 2))


def page_form(name: bytes) -> str:
    return "".join(MARK + "%02X" % (ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF else c
                   for c in name.decode("utf-8", "surrogateescape"))


def from_page(text: str) -> bytes:
    parts = re.split(MARK + "([0-9A-F]{2})", text)
    return b"".join(bytes([int(part, 16)]) if i % 2 else part.encode("utf-8") for i, part in enumerate(parts))


class ByteNamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.engine = EngineProcess()
        for stem, width, seconds in SOURCES:
            ffmpeg("-f", "lavfi", "-i", "color=c=red:s=%dx20" % width, "-frames:v", "1", cls.disk(stem + b".png"))
            ffmpeg("-f", "lavfi", "-i", "testsrc2=s=%dx20:r=24:d=%d" % (width, seconds), "-f", "lavfi", "-i",
                   "sine=d=%d" % seconds, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                   cls.disk(stem + b".mp4"))

    @classmethod
    def tearDownClass(cls) -> None:
        cls.engine.stop()

    @classmethod
    def disk(cls, name: bytes) -> str:
        return os.fsdecode(os.path.join(os.fsencode(cls.engine.output), name))

    def test_each_tool_reads_exactly_the_named_file_and_names_its_result_as_the_page_does(self) -> None:
        tools = (  # (request, source's extension, what the result tells of its source)
            ({"model": "post", "task": "upscale", "scale": 2}, b".png", lambda path, w, s: png_header(path)[0] == 2 * w),
            ({"model": "fx", "task": "trim", "start": 0, "end": 0}, b".mp4",
             lambda path, w, s: stream(probe(path), "video")["width"] == w),
            ({"model": "audio", "task": "enhance", "gain_db": 3}, b".mp4",
             lambda path, w, s: abs(float(probe(path)["format"]["duration"]) - s) < 0.2),
        )
        for stem, width, seconds in SOURCES:
            for request, extension, from_source in tools:
                with self.subTest(name=stem, task=request["task"]):
                    files = self.engine.run(dict(request, source=page_form(stem + extension)))["files"]
                    self.assertEqual(len(files), 1)
                    made = from_page(files[0])
                    self.assertEqual(page_form(made), files[0])
                    self.assertTrue(made.startswith(stem + b"_"), made)
                    self.assertTrue(from_source(self.disk(made), width, seconds), made)

    def test_a_missing_name_is_refused_showing_its_bytes(self) -> None:
        status, reply = self.engine.post("/v1/jobs", {"model": "post", "task": "upscale",
                                                      "source": page_form(b"gone\xfe.png")})
        self.assertEqual((status, reply["detail"]), (400, "There is no file named gone\\xFE.png in the output folder."))


if __name__ == "__main__":
    unittest.main()
