"""The data folder through the real program: a second studio started on it hands over to the first, one
that cannot be written or is full is said so and loses nothing of the session without a word, what an
interrupted set-up left there goes at the next start, and what a fresh start makes there is private."""

import os
import stat
import subprocess
import time

from editor_support import EditorTestCase, autosaved
from frame_support import click, text_of, wait_for_studio
from harness import BINARY, ProgramTestCase, World, refusal_told
from small_disk import fill_until_free, mount_read_only, unmount, with_small_data_disk
from webdriver import wait_until

READ_ONLY = ("Tolvane cannot save to {} (read-only): settings and the Editor's autosave will not be kept "
             "after you close it.")


def listing(folder):
    """Every entry below the folder with its size and modification time, but for the running studio's
    web storage, which it writes when it likes."""
    found = {}
    for parent, dirs, files in os.walk(folder):
        if parent == folder and "webview" in dirs:
            dirs.remove("webview")
        for name in dirs + files:
            path = os.path.join(parent, name)
            st = os.lstat(path)
            found[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return found


def main_window():
    """The studio's shown window."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tolvane$"], capture_output=True, text=True)
    return found.stdout.split()[0]


def minimised(wid):
    state = subprocess.run(["xprop", "-id", wid, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_HIDDEN" in state


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def level(app):
    return app.execute("return document.body.classList.contains('ui-simple') ? 'simple' : 'pro';")


def choose_level(app, name):
    click(app, f'#layout-switch button[data-level="{name}"]')
    wait_until(lambda: level(app) == name, what=f"the {name} level")


def reload_page(app):
    app.execute("window.__old = true; location.reload();")
    wait_until(lambda: app.execute("return !window.__old && document.readyState === 'complete' && !!window.__zorvShell"),
               timeout=20, what="the page to load again")
    wait_for_studio(app)


class TwoStudiosOnOneDataFolder(ProgramTestCase):
    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def second_start(self, **env):
        return subprocess.run([BINARY], env={**self.world.env(), **env}, capture_output=True, text=True, timeout=60)

    def test_1_a_second_start_brings_the_first_to_the_front_and_ends(self):
        choose_level(self.app, "simple")
        wid = wait_until(main_window, what="the window")
        self.assertEqual(self.op("minimize"), {"ok": None})
        wait_until(lambda: minimised(wid), what="the minimised window")
        before = listing(self.world.data)
        second = self.second_start()
        self.assertEqual((second.returncode, second.stderr), (0, ""))
        wait_until(lambda: not minimised(wid), what="the first studio's window shown again")
        front = ["xdotool", "getactivewindow"]
        wait_until(lambda: subprocess.run(front, capture_output=True, text=True).stdout.strip() == wid,
                   what="the first studio's window in front")
        # The first goes on as it was; the second restored nothing and set nothing aside.
        self.assertEqual(level(self.app), "simple")
        self.assertEqual(self.invoke("data_folder")["ok"]["folder"], self.world.data)
        self.assertEqual({k for k in listing(self.world.data) if k not in before}, set())
        self.assertFalse([n for n in os.listdir(os.path.join(self.world.data)) if n.startswith("unrestored")])

    def test_2_without_a_way_to_reach_the_first_it_says_why_and_touches_nothing(self):
        before = listing(self.world.data)
        no_bus = {**self.world.env(), "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
        code, said = refusal_told([BINARY], no_bus, "Tolvane is already open")
        self.assertNotEqual(code, 0)
        self.assertEqual(said, [f"Tolvane is already open on the data folder {self.world.data} in another session, "
                                "so it cannot open here until it is closed there."])
        self.assertEqual(listing(self.world.data), before)
        self.assertEqual(self.invoke("data_folder")["ok"]["read_only"], False)


class ReadOnlyDataFolder(ProgramTestCase):
    """A first session stores the Simple level; the next one meets the same folder mounted read-only."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wait_for_studio(cls.app)
        choose_level(cls.app, "simple")
        cls.stop_program()
        cls.mounted = False
        try:
            mount_read_only(cls.world.data)
            cls.mounted = True
            cls.start_program()
        except BaseException:
            cls.tearDownClass()
            raise
        wait_for_studio(cls.app)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            if cls.mounted:
                unmount(cls.world.data)
                cls.world.remove()

    def test_it_says_so_once_and_a_change_holds_for_the_session(self):
        notice = wait_until(lambda: text_of(self.app, "data-notice-text"), what="the notice")
        self.assertEqual(notice, READ_ONLY.format(self.world.data))
        self.assertFalse(self.app.execute("return document.getElementById('data-notice').hidden;"))
        self.assertEqual(level(self.app), "simple")  # stored before, read as it is
        choose_level(self.app, "pro")
        reload_page(self.app)
        self.assertEqual(level(self.app), "pro")


SmallDataDisk = with_small_data_disk(World)


class FullDataFolder(EditorTestCase):
    world_class = SmallDataDisk

    def failure_shown(self):
        return self.app.execute("const m = document.getElementById('ed-autosave-failed');"
                                "return m.hidden ? null : m.textContent;")

    def writes_answered(self):
        """The edits' autosaves handed over (after a frame) and answered: the program's commands run in
        call order, so a call made after them is answered after them."""
        self.app.execute_async("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        self.invoke("data_folder")
        self.app.execute_async("requestAnimationFrame(() => done(true));")

    def test_the_autosave_failure_stays_until_an_autosave_succeeds(self):
        filler = fill_until_free(self.world.data, 0)
        click(self.app, "#ed-mark")
        failed = wait_until(self.failure_shown, what="the autosave failure")
        self.assertRegex(failed, r"^The autosave failed\. There is no space left on the disk that holds /\S+\. "
                                 r"Save the project to keep your work\.$")
        click(self.app, "#ed-mark")
        click(self.app, "#ed-mark")
        self.writes_answered()
        self.assertEqual(self.failure_shown(), failed)
        os.remove(filler)
        click(self.app, "#ed-mark")
        wait_until(lambda: self.failure_shown() is None, what="the failure gone")
        self.assertEqual(len(autosaved(self.world)["markers"]), 4)


class LeftoversWorld(World):
    """What a set-up killed at each step leaves, an hour old; and a runtime replacement cut short."""

    LEFTOVERS = ["downloads/runtime.part", "downloads/ffmpeg.archive", "runtime.tmp/bin/python3",
                 "ffmpeg.tmp/ffmpeg-build/bin/ffmpeg", "ffmpeg/.ffmpeg.new", "models/diffusion_models/big.part"]

    def __init__(self):
        super().__init__()
        old = time.time() - 3600
        for rel in self.LEFTOVERS + ["models/diffusion_models/whole.safetensors", "ffmpeg/ffmpeg"]:
            path = os.path.join(self.data, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("partial")
        # The working runtime was set aside with its marker; the new one never arrived.
        os.makedirs(os.path.join(self.data, "runtime.old", "bin"))
        with open(os.path.join(self.data, "runtime.old", "bin", "python3"), "w") as f:
            f.write("#!/bin/sh\n")
        with open(os.path.join(self.data, "runtime.old.ready"), "w") as f:
            f.write("2.0.0")
        for parent, dirs, files in os.walk(self.data):
            for name in dirs + files:
                os.utime(os.path.join(parent, name), (old, old))


class InterruptedSetUp(ProgramTestCase):
    world_class = LeftoversWorld

    def test_what_it_left_is_gone_and_the_set_aside_runtime_is_back(self):
        wait_for_studio(self.app)
        left = [rel for rel in LeftoversWorld.LEFTOVERS if os.path.exists(os.path.join(self.world.data, rel))]
        self.assertEqual(left, [])
        for gone in ("runtime.tmp", "ffmpeg.tmp", "runtime.old", "runtime.old.ready"):
            self.assertFalse(os.path.exists(os.path.join(self.world.data, gone)), gone)
        for kept in ("models/diffusion_models/whole.safetensors", "ffmpeg/ffmpeg", "runtime/bin/python3"):
            self.assertTrue(os.path.exists(os.path.join(self.world.data, kept)), kept)
        with open(os.path.join(self.world.data, "runtime.ready")) as f:
            self.assertEqual(f.read(), "2.0.0")
        state = self.invoke("setup_state")["ok"]
        self.assertEqual((state["runtime"], state["interrupted"]), (True, True))


class FreshDataFolder(EditorTestCase):
    """No data folder and no logs folder yet: the start makes them."""

    @classmethod
    def prepare_world(cls, world):
        subprocess.run(["rm", "-rf", world.data], check=True)

    def test_what_a_fresh_start_makes_is_its_users_alone(self):
        click(self.app, "#ed-mark")
        wait_until(lambda: autosaved(self.world), what="the autosave")
        logs = os.path.join(self.world.home, "logs")
        wait_until(lambda: os.path.exists(os.path.join(logs, "zorv-ai.log")), what="the log")
        self.assertEqual({path: oct(mode_of(path)) for path in (self.world.data, logs)},
                         {self.world.data: "0o700", logs: "0o700"})
        files = [os.path.join(self.world.data, "editor", "autosave.zorvedit"), os.path.join(logs, "zorv-ai.log")]
        self.assertEqual({path: oct(mode_of(path)) for path in files}, {path: "0o600" for path in files})
