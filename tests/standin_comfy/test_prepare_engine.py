"""scripts/prepare-engine, as a developer runs it under the usual umask: what it makes in the data folder is
the user's alone, and folders an earlier run left open to all are made private again."""
from __future__ import annotations

import os
import stat
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "prepare-engine")
FOLDERS = ("", "input", "output", "temp", "runtime")


def modes(data: str) -> dict[str, str]:
    return {name or ".": oct(stat.S_IMODE(os.stat(os.path.join(data, name)).st_mode)) for name in FOLDERS}


def prepare(data: str) -> None:
    subprocess.run(["bash", "-c", 'umask 022 && exec "$0"', SCRIPT], env={**os.environ, "ZORV_DATA": data},
                   check=True, capture_output=True, timeout=120)


class PrepareEngine(unittest.TestCase):
    def test_the_folders_it_makes_or_finds_are_private(self) -> None:
        with tempfile.TemporaryDirectory() as root:
            data = os.path.join(root, "Tolvane")
            prepare(data)
            self.assertEqual(modes(data), {name or ".": "0o700" for name in FOLDERS})
            for name in FOLDERS[:4]:
                os.chmod(os.path.join(data, name), 0o755)
            prepare(data)  # the runtime is there: only the folders are seen to
            self.assertEqual(modes(data), {name or ".": "0o700" for name in FOLDERS})


if __name__ == "__main__":
    unittest.main()
