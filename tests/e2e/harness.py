"""The program under test: build/zorv-ai started by WebKitWebDriver with fixture folders.

Each test class gets a fresh world (product home, backend, data folder, HOME) and one program; every
test leaves a screenshot in tests/artifacts/e2e/. Needs DISPLAY (tests/stages/50-e2e.sh provides Xvfb).
"""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from webdriver import Driver, Session, wait_until

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY = os.path.abspath(os.path.join(ROOT, os.environ.get("BUILD_DIR", "build"), "zorv-ai"))
ARTIFACTS = os.path.join(ROOT, "tests", "artifacts", "e2e")


class World:
    """Fixture folders: a product home named zorv-tol with a backend, and a data folder named Tolvane."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="zorv-e2e-")
        self.home = os.path.join(self.root, "zorv-tol")
        self.backend = os.path.join(self.home, "backend")
        self.data = os.path.join(self.root, "Tolvane")
        self.engine_output = os.path.join(self.backend, "ComfyUI", "output")
        self.data_output = os.path.join(self.data, "output")
        self.elsewhere = os.path.join(self.root, "elsewhere")
        for d in (os.path.join(self.home, "presets"), self.engine_output, self.data_output, self.elsewhere,
                  os.path.join(self.root, "user")):
            os.makedirs(d, exist_ok=True)
        shutil.copy(os.path.join(ROOT, "presets", "presets.json"), os.path.join(self.home, "presets"))
        for marker in ("zorv-backend.json", "runtime.ready", "ComfyUI/main.py"):
            with open(os.path.join(self.backend, marker), "w") as f:
                f.write("{}" if marker.endswith(".json") else "")

    def env(self):
        env = dict(os.environ)
        env.update(ZORV_TOL_HOME=self.home, ZORV_DATA=self.data, ZORV_BACKEND=self.backend,
                   HOME=os.path.join(self.root, "user"), XDG_DATA_HOME=os.path.join(self.root, "user", "share"),
                   XDG_CACHE_HOME=os.path.join(self.root, "user", "cache"))
        return env

    def outputs(self, pattern):
        """Files matching the pattern anywhere below the engine and data output folders, sorted."""
        return sorted(glob.glob(os.path.join(self.engine_output, "**", pattern), recursive=True)
                      + glob.glob(os.path.join(self.data_output, "**", pattern), recursive=True))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def refusal_told(command, env, title):
    """Starts the program, which refuses to start in a window titled `title`; the user closes it. Answers
    the program's exit status and the lines of its error stream."""
    started = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    search = ["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]
    try:
        # Started from the desktop, the sentence is a window of its own, which the user closes.
        told = wait_until(lambda: subprocess.run(search, capture_output=True, text=True).stdout.split(),
                          timeout=60, what="the window saying why")
        subprocess.run(["xdotool", "windowactivate", "--sync", told[0], "key", "Escape"], check=True)
        stderr = started.communicate(timeout=60)[1]
    finally:
        started.kill()
    return started.returncode, stderr.strip().splitlines()


def make_png(path, size="64x48", colour="red"):
    subprocess.run(["convert", "-size", size, f"xc:{colour}", path], check=True)


def make_video(path, seconds=4):
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=320x240:rate=25:duration={seconds}",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25", "-movflags", "+faststart", path],
        check=True,
    )


def web_processes(pid):
    """The program's WebKit children (its engine watchdog, forked before any of them, is not one)."""
    def comm(child):
        try:
            with open(f"/proc/{child}/comm") as f:
                return f.read()
        except OSError:  # ended meanwhile
            return ""

    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [p for p in (int(c) for c in f.read().split()) if comm(p).startswith("WebKit")]


class ProgramTestCase(unittest.TestCase):
    """One program per class; `self.app` is its WebDriver session on the main view."""

    world_class = World  # a test may use a World with more fixtures
    program = BINARY  # or a script that starts it (routed_program.sh)
    world: World
    driver: Driver
    app: Session

    @classmethod
    def setUpClass(cls):
        if not os.access(BINARY, os.X_OK):
            raise unittest.SkipTest(f"{BINARY} is not built")
        cls.world = cls.world_class()
        cls.prepare_world(cls.world)
        cls.start_program()

    @classmethod
    def prepare_world(cls, world):
        """Override to put fixture files in place before the program starts."""

    @classmethod
    def start_program(cls):
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.driver = Driver(cls.world.env(), os.path.join(ARTIFACTS, f"{cls.__name__}.driver.log"))
        cls.app = Session(cls.driver, cls.program)
        # About 2 s on an idle machine; 25 s was measured with two cores shared by several test runs.
        wait_until(lambda: cls.app.execute("return document.readyState === 'complete' && !!window.__zorvShell"),
                   timeout=60, what="the page to load")

    @classmethod
    def stop_program(cls):
        cls.app.delete()
        cls.driver.close()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.stop_program()
        finally:
            cls.keep_logs()
            cls.world.remove()

    @classmethod
    def keep_logs(cls):
        """The program's and its engines' logs go beside the driver log, for a run that went wrong."""
        for log in glob.glob(os.path.join(cls.world.home, "logs", "*.log")):
            shutil.copy(log, os.path.join(ARTIFACTS, f"{cls.__name__}.{os.path.basename(log)}"))

    def tearDown(self):
        try:
            self.app.screenshot(os.path.join(ARTIFACTS, f"{type(self).__name__}.{self._testMethodName}.png"))
        except Exception:  # noqa: BLE001 - a test may have closed the window on purpose
            pass

    # Calls through the shell's page primitives; answers {"ok": value} or {"err": text}.
    def invoke(self, name, args=None):
        return self.app.execute_async(
            "window.__zorvShell.invoke(arguments[0], arguments[1])"
            ".then(v => done({ok: v === undefined ? null : v}), e => done({err: String(e && e.message || e)}));",
            name, args or {})

    def op(self, name, args=None):
        return self.app.execute_async(
            "window.__zorvShell.op(arguments[0], arguments[1])"
            ".then(v => done({ok: v === undefined ? null : v}), e => done({err: String(e && e.message || e)}));",
            name, args or {})

    def media_url(self, path):
        return self.app.execute(
            "return window.__zorvShell.mediaBase + arguments[0].split('/').map(encodeURIComponent).join('/');", path)
