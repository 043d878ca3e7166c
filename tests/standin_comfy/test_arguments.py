"""Run by Debian's python3 like the stand-in itself. The stand-in refuses what the engine's own argument parser refuses, with its code and message."""
from __future__ import annotations

import os
import subprocess
import tempfile
import unittest

MAIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "main.py")


def run(*args: str) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as cwd:
        # "exit_code" makes a stand-in whose options pass end at once instead of serving.
        with open(os.path.join(cwd, "standin.json"), "w") as f:
            f.write('{"exit_code": 0}')
        return subprocess.run(["/usr/bin/python3", MAIN, *args], cwd=cwd, capture_output=True, text=True, timeout=30)


class Arguments(unittest.TestCase):
    def test_refusals_end_with_code_two_and_the_parser_message(self) -> None:
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "ComfyUI", "user")
            cases = [
                (["--user-directory", missing],
                 "main.py: error: argument --user-directory: The path '%s' does not exist." % missing),
                (["--no-such-option"], "main.py: error: unrecognized arguments: --no-such-option"),
                (["--port", "x"], "main.py: error: argument --port: invalid int value: 'x'"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    done = run(*args)
                    self.assertEqual(done.returncode, 2)
                    self.assertEqual(done.stderr.splitlines()[-1], message)

    def test_the_program_command_line_is_accepted(self) -> None:
        with tempfile.TemporaryDirectory() as folder:
            done = run("--listen", "127.0.0.1", "--port", "8190", "--use-sage-attention", "--cuda-malloc", "--fast",
                       "fp16_accumulation", "--reserve-vram", "0.8", "--disable-auto-launch",
                       "--disable-pinned-memory", "--disable-async-offload", "--extra-model-paths-config", "x.yaml",
                       "--user-directory", folder, "--input-directory", "in", "--output-directory", "out",
                       "--temp-directory", "tmp", "--disable-all-custom-nodes", "--whitelist-custom-nodes", "a.py",
                       "b.c")
            self.assertEqual((done.returncode, done.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
