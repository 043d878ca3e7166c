"""Start-up: the environment the web view is created with, and failing without a display."""

import os
import subprocess
import unittest

from frame_support import wait_for_studio
from harness import BINARY, ProgramTestCase, World, web_processes

SWITCHES = "--disable-gpu --disable-gpu-compositing --disable-d3d11"


def thread_names(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:  # ended meanwhile
            pass
    return names


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        return dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)


class StartupEnvironment(ProgramTestCase):
    user_value = "--user-switch"

    @classmethod
    def start_program(cls):
        os.environ["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = cls.user_value
        try:
            super().start_program()
        finally:
            del os.environ["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"]

    def test_the_browser_switches_replace_the_users_value(self):
        program = self.driver.programs()[0]
        self.assertEqual(environment_of(program)[b"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"], self.user_value.encode())
        # The web processes start after the program set the variable, so they carry its value.
        helpers = web_processes(program)
        self.assertTrue(helpers)
        for pid in helpers:
            self.assertEqual(environment_of(pid)[b"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"], SWITCHES.encode())

    def test_the_web_view_paints_on_the_cpu(self):
        program = self.driver.programs()[0]
        for pid in web_processes(program):
            self.assertEqual(environment_of(pid)[b"WEBKIT_SKIA_ENABLE_CPU_RENDERING"], b"1")

    def test_the_web_view_composites_without_gl(self):
        # Once the studio is drawn, a GL compositor would run its thread, and Mesa's software renderer
        # its own, in the web process.
        wait_for_studio(self.app)
        for pid in web_processes(self.driver.programs()[0]):
            self.assertEqual(environment_of(pid)[b"WEBKIT_DISABLE_DMABUF_RENDERER"], b"1")
            names = thread_names(pid)
            self.assertEqual([n for n in names if "Compositor" in n or n.startswith("llvmpipe")], [], names)


class WithoutDisplay(unittest.TestCase):
    def test_the_program_stops_with_its_message_and_code(self):
        if not os.access(BINARY, os.X_OK):
            self.skipTest(f"{BINARY} is not built")
        world = World()
        try:
            env = {k: v for k, v in world.env().items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            done = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=30)
        finally:
            world.remove()
        self.assertEqual(done.returncode, 101)
        self.assertTrue(done.stderr.startswith("error while running Zorv.Ai: "), done.stderr)


if __name__ == "__main__":
    unittest.main()
