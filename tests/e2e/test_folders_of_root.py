"""Folders root owns, met by a user who is not root (`nobody`): a data folder that cannot be made is said
once in the strip and the studio goes on; a product folder that cannot be written (a system-wide install)
keeps its logs in the user's own folder; an engine folder that cannot be made ends the start in a window.
Needs root to hand the folders to another user, as CI runs; elsewhere the class is skipped."""

import os
import pwd
import shutil
import stat
import subprocess
import unittest

from frame_support import click, text_of, wait_for_studio
from harness import BINARY, ProgramTestCase, World, refusal_told
from webdriver import wait_until

USER = "nobody"
OTHER_USER_PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "other_user_program.sh")
CANNOT_MAKE = ("Tolvane cannot save to {} (it cannot be created): settings and the Editor's autosave will not be "
               "kept after you close it.")


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class RootsWorld(World):
    """The product, its backend and the data folder's parent are root's, readable by all; only the
    user's home is theirs. The engine's input and temp folders are there, so the start goes on."""

    def __init__(self):
        super().__init__()
        os.chmod(self.root, 0o755)
        shutil.rmtree(self.data)
        for name in ("input", "temp"):
            os.makedirs(os.path.join(self.backend, "ComfyUI", name))
        subprocess.run(["chmod", "-R", "a+rX,go-w", self.home], check=True)
        subprocess.run(["chown", "-R", USER, os.path.join(self.root, "user")], check=True)
        self.state = os.path.join(self.root, "user", "state")

    def env(self):
        # The accessibility bus the display's tests may have started is root's: the other user's GTK
        # would warn on the error stream that it cannot reach it.
        return {**super().env(), "XDG_STATE_HOME": self.state, "ZORV_PROGRAM": BINARY, "ZORV_AS_USER": USER,
                "NO_AT_BRIDGE": "1"}


class FoldersOfRoot(ProgramTestCase):
    world_class = RootsWorld
    program = OTHER_USER_PROGRAM

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("handing folders to another user needs root")
        super().setUpClass()
        # Without a data folder there is no models folder either: the user browses the studio meanwhile.
        wait_until(lambda: cls.app.execute("return !document.getElementById('browse-startup').disabled;"),
                   what="the browse button")
        click(cls.app, "#browse-startup")
        wait_for_studio(cls.app)

    def test_1_a_data_folder_that_cannot_be_made_is_said_once_in_the_strip(self):
        notice = wait_until(lambda: text_of(self.app, "data-notice-text"), what="the notice")
        self.assertEqual(notice, CANNOT_MAKE.format(self.world.data))
        self.assertFalse(self.app.execute("return document.getElementById('data-notice').hidden;"))
        self.assertFalse(os.path.exists(self.world.data))

    def test_2_the_logs_go_to_the_users_own_folder(self):
        logs = os.path.join(self.world.state, "Tolvane", "logs")
        wait_until(lambda: os.path.exists(os.path.join(logs, "zorv-ai.log")), what="the log")
        self.assertEqual(os.stat(logs).st_uid, pwd.getpwnam(USER).pw_uid)
        self.assertEqual(oct(mode_of(logs)), "0o700")
        self.assertFalse(os.path.exists(os.path.join(self.world.home, "logs")))


class EngineFolderOfRoot(unittest.TestCase):
    def test_an_engine_folder_that_cannot_be_made_ends_the_start_in_a_window(self):
        if os.geteuid() != 0:
            self.skipTest("handing folders to another user needs root")
        world = RootsWorld()
        self.addCleanup(world.remove)
        os.rmdir(os.path.join(world.backend, "ComfyUI", "input"))
        code, said = refusal_told([OTHER_USER_PROGRAM], world.env(), "Tolvane cannot start")
        folder = os.path.join(world.backend, "ComfyUI")
        self.assertEqual((code, said), (101, [f"This user has no permission to use {folder}/input."]))
