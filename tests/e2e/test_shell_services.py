"""Tray icon, close while rendering, and the clean-up every way out shares (window closed, tray
Quit, SIGTERM): both engine process groups end and the saved power plan comes back exactly once."""

import os
import signal
import subprocess
import time
import unittest

import harness
from webdriver import WebDriverError, wait_until

BALANCED = "381b4222-f694-41f0-9685-ff5bb260df2e"
HIGH = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"

# An engine stand-in that leads its group with a grandchild, and writes both pids.
ENGINE = """import os, subprocess, sys, time
kid = subprocess.Popen(["sleep", "600"])
with open(os.environ["PID_FILE"], "w") as f:
    f.write(f"{os.getpid()} {kid.pid}")
time.sleep(600)
"""

POWERCFG = """#!/bin/sh
echo "$@" >> "{log}"
a=$(cat "{state}")
case "$1" in
  /getactivescheme) n=Balanced; [ "$a" = "{high}" ] && n="High performance"; echo "Power Scheme GUID: $a  ($n)" ;;
  /list) echo "Power Scheme GUID: {balanced}  (Balanced)"; echo "Power Scheme GUID: {high}  (High performance)" ;;
  /setactive) echo "$2" > "{state}" ;;
esac
"""


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def visible_windows(name="Tolvane"):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], capture_output=True, text=True)
    return set(r.stdout.split())


def start_tray_host():
    # A tray host in the top-left corner, clear of the centred window; icons sit from (0, 0).
    host = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120",
                             "--heighttype", "pixel", "--height", "24", "--SetDockType", "false",
                             "--SetPartialStrut", "false", "--expand", "false"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: subprocess.run(["xdotool", "search", "--class", "trayer"], capture_output=True).returncode == 0,
               timeout=10, what="the tray host")
    return host


def click_tray(button):
    subprocess.run(["xdotool", "mousemove", "12", "12", "click", str(button)], check=True)


class EngineWorld(harness.World):
    """Fixture engines for both slots and a scripted powercfg on PATH."""

    def __init__(self):
        super().__init__()
        os.makedirs(os.path.join(self.backend, "runtime", "bin"), exist_ok=True)
        os.symlink("/usr/bin/python3", os.path.join(self.backend, "runtime", "bin", "python3"))
        with open(os.path.join(self.backend, "ComfyUI", "main.py"), "w") as f:
            f.write(ENGINE)
        self.native_script = os.path.join(self.root, "native_engine.py")
        with open(self.native_script, "w") as f:
            f.write(ENGINE)
        self.tools = os.path.join(self.root, "tools")
        os.makedirs(self.tools)
        self.power_log = os.path.join(self.root, "powercfg.log")
        state = os.path.join(self.root, "plan")
        with open(state, "w") as f:
            f.write(BALANCED)
        path = os.path.join(self.tools, "powercfg")
        with open(path, "w") as f:
            f.write(POWERCFG.format(log=self.power_log, state=state, high=HIGH, balanced=BALANCED))
        os.chmod(path, 0o755)

    def env(self):
        env = super().env()
        env.update(PATH=self.tools + ":" + env.get("PATH", "/usr/bin:/bin"), ZORV_PYTHON="/usr/bin/python3",
                   ZORV_ENGINE_SCRIPT=self.native_script, PID_FILE=os.path.join(self.root, "engine.pid"))
        return env

    def power_calls(self):
        try:
            with open(self.power_log) as f:
                return f.read().splitlines()
        except OSError:
            return []


def engine_pids(world):
    """The pids the last started fixture engine wrote (leader, grandchild); the file is then removed."""
    path = os.path.join(world.root, "engine.pid")
    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=15, what="an engine to start")
    with open(path) as f:
        pids = [int(p) for p in f.read().split()]
    os.remove(path)
    return pids


class EngineTestCase(harness.ProgramTestCase):
    """A program with fixture engines, a scripted powercfg and a tray host."""

    world_class = EngineWorld
    tray = None

    @classmethod
    def setUpClass(cls):
        cls.tray = start_tray_host()
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.tray.terminate()
            cls.tray.wait()

    def program_pid(self):
        pids = self.driver.programs()
        self.assertEqual(len(pids), 1)
        return pids[0]

    def assert_gone_with_one_restore(self, program, engines):
        wait_until(lambda: not alive(program), timeout=15, what="the program to exit")
        for pid in engines:
            wait_until(lambda: not alive(pid), timeout=5, what=f"engine process {pid} to end")
        self.assertEqual(self.world.power_calls().count(f"/setactive {BALANCED}"), 1)


class CloseAndTray(EngineTestCase):
    def close_from_page(self):
        # Not awaited: the program may be gone before the script's answer comes back.
        try:
            self.app.execute("window.__zorvShell.op('close'); return true;")
        except WebDriverError:
            pass

    def test_1_close_while_rendering_hides_and_the_tray_brings_it_back(self):
        wait_until(lambda: visible_windows(), timeout=10, what="the window to show")
        main = visible_windows()
        self.assertEqual(self.invoke("set_rendering", {"on": True}), {"ok": None})
        self.close_from_page()
        wait_until(lambda: not (main & visible_windows()), timeout=10, what="the window to hide")
        self.assertEqual(self.invoke("set_rendering", {"on": False}), {"ok": None})  # still running
        click_tray(3)  # a right click only opens the menu
        time.sleep(0.5)  # nothing to poll for: the window must stay hidden
        self.assertFalse(main & visible_windows())
        subprocess.run(["xdotool", "key", "Escape"])
        click_tray(1)
        wait_until(lambda: main & visible_windows(), timeout=10, what="the tray click to show the window")

    def test_2_closing_while_idle_ends_both_engine_groups_and_restores_the_plan(self):
        self.assertEqual(self.invoke("engine_start", {"profile": "full"}).get("ok"), True)
        comfy = engine_pids(self.world)
        self.assertEqual(self.invoke("native_start").get("ok"), True)
        native = engine_pids(self.world)
        self.assertEqual(self.invoke("power_boost"), {"ok": HIGH})
        program = self.program_pid()
        self.close_from_page()
        self.assert_gone_with_one_restore(program, comfy + native)


def window_state(window):
    return subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True, text=True).stdout


class CloseWithoutTray(harness.ProgramTestCase):
    """No system tray on this desktop: a hidden window could never come back."""

    def test_close_while_rendering_minimises_and_the_window_comes_back(self):
        wait_until(lambda: visible_windows(), timeout=10, what="the window to show")
        window = sorted(visible_windows())[0]
        self.assertEqual(self.invoke("set_rendering", {"on": True}), {"ok": None})
        try:
            self.app.execute("window.__zorvShell.op('close'); return true;")
        except WebDriverError:
            pass
        wait_until(lambda: "Iconic" in window_state(window), timeout=10, what="the window to be minimised")
        subprocess.run(["xdotool", "windowactivate", window], check=False)
        wait_until(lambda: window in visible_windows(), timeout=10, what="the window to come back")
        self.assertEqual(self.invoke("set_rendering", {"on": False}), {"ok": None})


class SignalCleanup(EngineTestCase):
    def test_sigterm_runs_the_same_clean_up(self):
        self.assertEqual(self.invoke("native_start").get("ok"), True)
        native = engine_pids(self.world)
        self.assertEqual(self.invoke("power_boost"), {"ok": HIGH})
        program = self.program_pid()
        os.kill(program, signal.SIGTERM)
        self.assert_gone_with_one_restore(program, native)


class QuitFromTray(unittest.TestCase):
    """Started directly (no WebDriver), so the exit code can be read."""

    def test_quit_exits_with_code_zero(self):
        if not os.access(harness.BINARY, os.X_OK):
            raise unittest.SkipTest("not built")
        tray = start_tray_host()
        world = harness.World()
        program = subprocess.Popen([harness.BINARY], env=world.env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: visible_windows(), timeout=20, what="the window to show")
            wait_until(lambda: program.poll() is None and subprocess.run(
                ["xdotool", "search", "--class", "trayer"], capture_output=True).returncode == 0,
                timeout=5, what="the tray")
            click_tray(3)
            # The menu opens under the pointer with "Show Zorv.Ai" then "Quit".
            subprocess.run(["xdotool", "sleep", "0.5", "key", "Down", "Down", "Return"], check=True)
            self.assertEqual(program.wait(timeout=15), 0)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            tray.terminate()
            tray.wait()
            world.remove()


if __name__ == "__main__":
    unittest.main()
