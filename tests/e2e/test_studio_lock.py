"""One studio per data folder when its lock file cannot be used, through the real program with no session
bus to find the first studio on: studio.lock as a link leading nowhere, a FIFO, a folder, or a file the
user may not open (left by a start as root). The first start holds a lock of the user's own in the
session's runtime folder and runs; a second start is refused, and zorv-invoke leaves the running studio's
autosave alone; with no runtime folder the first start is refused with a sentence naming the lock file.
Nothing hangs. The user who may not open the file is `nobody`, so that case needs root, as CI runs."""

import os
import pwd
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY
from webdriver import wait_until

NO_BUS = "unix:path=/nonexistent/bus"
INVOKE = os.path.join(os.path.dirname(BINARY), "zorv-invoke")


def studio_window_of(pid):
    """The studio's own window (not a window saying why it cannot start) of that process, once shown."""
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^Tolvane$"],
                           capture_output=True, text=True)
    return found.stdout.split()


class StudioLock(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.skipTest(f"{BINARY} is not built")
        # Open to the other user's start: only the data folder and the runtime folder are theirs.
        self.root = tempfile.mkdtemp(prefix="zorv-lock-")
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.data = os.path.join(self.root, "Tolvane")
        self.runtime = os.path.join(self.root, "runtime")
        self.lock = os.path.join(self.data, "studio.lock")
        for folder in (self.data, self.runtime, os.path.join(self.root, "home")):
            os.makedirs(folder, mode=0o700)

    def run_as(self, user):
        """How to start as `user` (None: this one); the folders become theirs."""
        if user is None:
            return {}
        for folder in (self.data, self.runtime, os.path.join(self.root, "home")):
            subprocess.run(["chown", "-R", user, folder], check=True)
        return {"user": user, "group": pwd.getpwnam(user).pw_gid, "extra_groups": []}

    def env(self, runtime=True, display=True):
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "DISPLAY", "ZORV_TOL_HOME")}
        env.update(ZORV_DATA=self.data, HOME=os.path.join(self.root, "home"), DBUS_SESSION_BUS_ADDRESS=NO_BUS)
        if runtime:
            env["XDG_RUNTIME_DIR"] = self.runtime
        if display:
            env["DISPLAY"] = os.environ["DISPLAY"]
        return env

    def start(self, as_user):
        said = open(os.path.join(self.root, "first.err"), "w+")  # noqa: SIM115 - read when it ends early
        self.addCleanup(said.close)
        return subprocess.Popen([BINARY], env=self.env(), stdout=subprocess.DEVNULL, stderr=said, **as_user)

    def refused(self, as_user, **env):
        """A start without a display, which says why on its error stream alone, and its exit status."""
        done = subprocess.run([BINARY], env=self.env(display=False, **env), capture_output=True, text=True,
                              timeout=60, **as_user)
        return done.returncode, done.stderr.strip()

    def forms(self):
        """How studio.lock may stand in the data folder, each with the user who meets it."""
        gone = os.path.join(self.root, "stick", "studio.lock")  # on a stick no longer there
        table = [("a link leading nowhere", lambda: os.symlink(gone, self.lock), None),
                 ("a FIFO", lambda: os.mkfifo(self.lock), None),
                 ("a folder", lambda: os.mkdir(self.lock), None)]
        if os.geteuid() == 0:
            def root_owned():
                with open(self.lock, "w"):
                    pass
                os.chmod(self.lock, 0o600)
            table.append(("a file this user may not open", root_owned, "nobody"))
        else:
            print("not root: the lock file another user left is not tried")
        return table

    def test_a_second_start_is_refused_whatever_stands_as_the_lock(self):
        for what, make, user in self.forms():
            with self.subTest(what):
                as_user = self.run_as(user)
                self.remove_lock()
                make()
                first = self.start(as_user)
                try:
                    wait_until(lambda: studio_window_of(first.pid) or first.poll() is not None, timeout=60,
                               what="the first studio's window")
                    self.assertIsNone(first.poll(), "the first start ended")
                    code, said = self.refused(as_user)
                    self.assertEqual((code, said), (101, f"Tolvane is already open on the data folder {self.data} "
                                                         "in another session, so it cannot open here until it is "
                                                         "closed there."))
                    # Nor does a tool on the folder take the running studio's autosave.
                    taken = subprocess.run([INVOKE, "editor_autosave_get", "{}"], env=self.env(display=False),
                                           capture_output=True, text=True, timeout=60, **as_user)
                    self.assertEqual(taken.stdout.splitlines()[-1],
                                     "ERR The autosave belongs to the studio that has this data folder open")
                finally:
                    first.terminate()
                    first.wait(timeout=60)

    def test_without_a_runtime_folder_the_start_is_refused_naming_the_lock_file(self):
        stand_in = ", and this session has no runtime folder (XDG_RUNTIME_DIR) to hold a lock instead: remove it " \
                   "and start Tolvane again."
        said = {"a link leading nowhere": f"{self.lock} is a symbolic link",
                "a FIFO": f"{self.lock} is not a regular file",
                "a folder": f"{self.lock} is not a regular file",
                "a file this user may not open": f"this user may not open {self.lock}"}
        for what, make, user in self.forms():
            with self.subTest(what):
                as_user = self.run_as(user)
                self.remove_lock()
                make()
                self.assertEqual(self.refused(as_user, runtime=False),
                                 (101, f"Tolvane cannot lock its data folder: {said[what]}{stand_in}"))

    def remove_lock(self):
        """What the case before left as the lock, gone."""
        if os.path.isdir(self.lock) and not os.path.islink(self.lock):
            os.rmdir(self.lock)
        elif os.path.lexists(self.lock):
            os.remove(self.lock)


if __name__ == "__main__":
    unittest.main()
