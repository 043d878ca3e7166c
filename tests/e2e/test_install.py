"""scripts/install puts the studio into a desktop's menus and dock, and --remove takes it away."""

import configparser
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import BINARY

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
INSTALL = os.path.join(ROOT, "scripts", "install")
ENTRY = os.path.join("applications", "com.quillonhouse.zorvtolvane.desktop")
ICONS = {"32x32": 32, "128x128": 128, "128x128@2": 256}


def run_install(data_home, *args, build_dir=None):
    env = dict(os.environ, XDG_DATA_HOME=data_home, BUILD_DIR=build_dir or os.path.dirname(BINARY))
    return subprocess.run([INSTALL, *args], env=env, capture_output=True, text=True)


def read_entry(data_home):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(data_home, ENTRY))
    return entry["Desktop Entry"]


def installed_entry():
    """The entry scripts/install writes for the built program, read from a temporary data folder."""
    data_home = tempfile.mkdtemp(prefix="zorv-xdg-")
    try:
        done = run_install(data_home)
        if done.returncode != 0:
            raise RuntimeError(done.stderr)
        return dict(read_entry(data_home))
    finally:
        shutil.rmtree(data_home)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class DesktopEntry(unittest.TestCase):
    def setUp(self):
        self.data_home = tempfile.mkdtemp(prefix="zorv-xdg-")
        self.addCleanup(shutil.rmtree, self.data_home)

    def test_installs_a_valid_entry_for_the_built_program_and_its_icons_then_removes_only_them(self):
        other = os.path.join(self.data_home, "icons", "hicolor", "32x32", "apps", "other.png")
        os.makedirs(os.path.dirname(other))
        open(other, "wb").close()
        done = run_install(self.data_home)
        self.assertEqual(done.returncode, 0, done.stderr)
        path = os.path.join(self.data_home, ENTRY)
        check = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        entry = read_entry(self.data_home)
        self.assertEqual(entry["Name"], "Tolvane")
        self.assertTrue(entry["Comment"])
        self.assertEqual(entry["Exec"], f'"{os.path.realpath(BINARY)}"')
        self.assertEqual(entry["Icon"], "com.quillonhouse.zorvtolvane")
        for folder, pixels in ICONS.items():
            icon = os.path.join(self.data_home, "icons", "hicolor", folder, "apps", "com.quillonhouse.zorvtolvane.png")
            self.assertEqual(png_size(icon), (pixels, pixels), folder)

        done = run_install(self.data_home, "--remove")
        self.assertEqual(done.returncode, 0, done.stderr)
        left = [os.path.relpath(os.path.join(d, f), self.data_home) for d, _, fs in os.walk(self.data_home) for f in fs]
        self.assertEqual(left, [os.path.relpath(other, self.data_home)])

    def test_a_program_path_with_blanks_and_quotes_stays_one_argument(self):
        build = os.path.join(self.data_home, 'my "build" $HOME 100%')
        os.makedirs(build)
        program = os.path.join(build, "zorv-ai")
        with open(program, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(program, 0o755)
        done = run_install(self.data_home, build_dir=build)
        self.assertEqual(done.returncode, 0, done.stderr)
        path = os.path.join(self.data_home, ENTRY)
        check = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        # The entry's string unescaped, then its quoted argument, as a launcher reads them.
        value = read_entry(self.data_home)["Exec"].replace("\\\\", "\\")
        self.assertEqual(value, '"' + program.replace('"', '\\"').replace("$", "\\$").replace("%", "%%") + '"')

    def test_refuses_a_program_that_is_not_built(self):
        done = run_install(self.data_home, build_dir=self.data_home)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("is not built", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.data_home, "applications")))


if __name__ == "__main__":
    unittest.main()
