"""Failures the system really gives, through build/zorv-invoke under a German and a bare C locale: each
answer is the program's English sentence naming what it is about, never the system's wording, which
goes to the app log only. The read-only and full disks are tmpfs mounts in a mount namespace of this
process's own (root only, as CI runs; elsewhere those cases are skipped)."""

import json
import os
import subprocess
import tempfile
import unittest

from small_disk import mount_small_disk, private_mounts, unmount

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
INVOKE = os.path.join(ROOT, os.environ.get("BUILD_DIR", "build"), "zorv-invoke")
LOCALES = [{"LANG": "de_DE.UTF-8", "LANGUAGE": "de"}, {"LC_ALL": "C"}]
SYSTEM_WORDS = ["os error", "Datei", "Verzeichnis", "existiert", "No such file", "exception"]


def answer(*argv, env_extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env.update(env_extra)
    # One call on standard input: a full disk's text is more than one argument may hold.
    name, args = (a if isinstance(a, bytes) else a.encode() for a in argv)
    run = subprocess.run([INVOKE], input=name + b" " + args + b"\n", env=env, capture_output=True, timeout=60)
    lines = run.stdout.decode("utf-8", "replace").splitlines()
    return lines[-1] if lines else run.stderr.decode("utf-8", "replace")


def write_project(path, text="{}"):
    return ["editor_write_text", json.dumps({"path": path, "text": text})]


class FailureSentences(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="zorv-failures-")
        d = cls.dir
        with open(os.path.join(d, "notes.txt"), "w") as f:
            f.write("x")
        os.symlink(os.path.join(d, "loop_b"), os.path.join(d, "loop_a"))
        os.symlink(os.path.join(d, "loop_a"), os.path.join(d, "loop_b"))
        cls.disks = None
        if os.geteuid() == 0:
            try:
                private_mounts()
                cls.disks = (os.path.join(d, "read_only"), os.path.join(d, "full"))
                mount_small_disk(cls.disks[1], 64 * 1024)
                os.makedirs(cls.disks[0])
                subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", cls.disks[0]], check=True)
            except (unittest.SkipTest, subprocess.CalledProcessError):
                cls.disks = None

    @classmethod
    def tearDownClass(cls):
        for disk in cls.disks or ():
            unmount(disk)

    def cases(self):
        d = self.dir
        long_name = "n" * 300 + ".zorvedit"
        cut = "n" * 47 + "\u2026" + "n" * 23 + ".zorvedit"
        table = [
            ("a missing folder", write_project(f"{d}/missing/deeper/p.zorvedit"), f"{d}/missing does not exist."),
            ("a file used as a folder", write_project(f"{d}/notes.txt/p.zorvedit"), f"{d}/notes.txt is not a folder."),
            (
                "a 300-byte name",
                write_project(f"{d}/{long_name}"),
                f"The name {cut} is too long for this file system (255 bytes).",
            ),
            (
                "a link loop",
                write_project(f"{d}/loop_a/p.zorvedit"),
                f"The symbolic links of {d}/loop_a/p.zorvedit go round in a loop.",
            ),
            (
                "a storyboard shot gone from the disk",
                ["concat_videos", json.dumps({"paths": [f"{d}/missing/a.mp4"], "name": "x"})],
                f"{d}/missing does not exist.",
            ),
            ("the engine down", ["native_get", json.dumps({"path": "/models"})], "The engine stopped while it worked."),
            (
                "invalid JSON",
                ["editor_write_text", '{"path": "a.zorvedit", "text": }'],
                "The call's arguments are not valid JSON (byte 32).",
            ),
            (
                "an unknown name with invalid bytes",
                [b"\xff\xfeno_such_" + b"x" * 100, b"{}"],
                "Command \\xFF\\xFEno_such_" + "x" * 37 + "\u2026" + "x" * 32 + " not found",
            ),
        ]
        if self.disks:
            read_only, full = self.disks
            table += [
                ("a read-only disk", write_project(f"{read_only}/p.zorvedit"), f"The folder {read_only} is read-only."),
                (
                    "a full disk",
                    write_project(f"{full}/p.zorvedit", "x" * (256 * 1024)),
                    f"There is no space left on the disk that holds {full}/p.zorvedit.",
                ),
            ]
        return table

    def test_each_kind_reads_as_an_english_sentence_naming_its_item(self):
        if not self.disks:
            print("no tmpfs of this test's own (needs root): the read-only and full disks are not tried")
        for locale in LOCALES:
            for name, argv, sentence in self.cases():
                with self.subTest(name, locale=locale):
                    line = answer(*argv, env_extra=locale)
                    self.assertEqual(line, "ERR " + sentence)
                    for word in SYSTEM_WORDS:
                        self.assertNotIn(word, line)

    def test_the_system_wording_goes_to_the_app_log(self):
        target = f"{self.dir}/logged/p.zorvedit"
        self.assertEqual(answer(*write_project(target), env_extra=LOCALES[0]), f"ERR {self.dir}/logged does not exist.")
        with open(os.path.join(ROOT, "logs", "zorv-ai.log"), encoding="utf-8", errors="replace") as log:
            logged = [line for line in log if target in line]
        self.assertTrue(logged, "no log line names the file")
        self.assertIn("No such file or directory (os error 2)", logged[-1])


if __name__ == "__main__":
    unittest.main()
