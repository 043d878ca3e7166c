"""The main window and the page in it."""

import subprocess
import unittest

from harness import ProgramTestCase
from test_install import installed_entry
from webdriver import wait_until

SCREEN = (1920, 1080)  # the Xvfb screen of tests/stages/50-e2e.sh


def window_property(name):
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tolvane$"], capture_output=True, text=True).stdout.split()
    if not wid:
        return None
    return subprocess.run(["xprop", "-id", wid[0], name], capture_output=True, text=True).stdout.strip()


class MainWindow(ProgramTestCase):
    def test_opens_centred_at_its_size_without_decorations(self):
        rect = wait_until(lambda: (r := self.app.window_rect())["width"] == 1400 and r, what="the window size")
        self.assertEqual((rect["width"], rect["height"]), (1400, 880))
        self.assertEqual((rect["x"], rect["y"]), ((SCREEN[0] - 1400) // 2, (SCREEN[1] - 880) // 2))
        self.assertEqual(self.app.title(), "Tolvane")
        # The window manager draws no frame: its extents are all zero.
        extents = wait_until(lambda: window_property("_NET_FRAME_EXTENTS"), what="the frame extents")
        self.assertTrue(extents.endswith("= 0, 0, 0, 0"), extents)

    def test_its_class_is_the_one_the_desktop_entry_names_so_the_dock_groups_it(self):
        wm_class = wait_until(lambda: window_property("WM_CLASS"), what="the window's class")
        self.assertTrue(wm_class.endswith(f'"{installed_entry()["StartupWMClass"]}"'), wm_class)

    def test_cannot_be_made_smaller_than_its_minimum(self):
        self.app.set_window_rect(width=800, height=500)
        rect = self.app.window_rect()
        self.assertGreaterEqual(rect["width"], 1100)
        self.assertGreaterEqual(rect["height"], 700)
        self.app.set_window_rect(width=1400, height=880)

    def test_page_comes_from_the_embedded_assets_with_a_content_policy(self):
        self.assertIn("Zorv", self.app.execute("return document.body.innerText;"))
        page = self.app.execute_async(
            "fetch(location.href).then(r => done({url: location.href, status: r.status,"
            " type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy'),"
            " scripts: [...document.scripts].map(s => s.src)}));")
        self.assertEqual(page["url"], "zorv://localhost/index.html")
        self.assertEqual(page["status"], 200)
        self.assertTrue(page["type"].startswith("text/html"))
        self.assertIn("default-src 'self'", page["csp"])
        self.assertIn("media-src 'self' data: blob: http://127.0.0.1:", page["csp"])
        self.assertTrue(page["scripts"] and all(s.startswith("zorv://localhost/assets/") for s in page["scripts"]))
        self.assertTrue(wait_until(lambda: self.app.execute_async(
            "document.fonts.ready.then(() => done(document.fonts.check('48px Montserrat')));"), what="the font"))
        missing = self.app.execute_async("fetch('/assets/none.js').then(r => done(r.status));")
        self.assertEqual(missing, 404)

    def test_page_may_use_its_window_operations_and_no_others(self):
        self.assertEqual(self.op("toggleMaximize"), {"ok": None})
        wait_until(lambda: self.app.window_rect()["width"] == SCREEN[0], what="the maximised window")
        self.assertEqual(self.op("toggleMaximize"), {"ok": None})
        wait_until(lambda: self.app.window_rect()["width"] == 1400, what="the restored window")
        self.assertEqual(self.op("setSize", {"width": 10}), {"err": "The window operation setSize is not allowed"})
        self.assertEqual(self.op("startDragging"), {"ok": None})
        # The page's own title never becomes the window's. (Under automation WebKit obeys
        # window.resizeTo on purpose, so that refusal cannot be seen from here.)
        self.app.execute("document.title = 'changed';")
        self.assertEqual(window_property("WM_NAME"), 'WM_NAME(STRING) = "Tolvane"')

    def test_edges_of_the_frameless_window_resize_it(self):
        rect = self.app.window_rect()
        x, y = rect["x"] + rect["width"] - 2, rect["y"] + rect["height"] // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"], check=True)
        steps = iter(range(1, 200))

        def dragged_wider():
            # The window manager takes over the drag after the press: keep moving until it follows.
            subprocess.run(["xdotool", "mousemove", str(x + 5 * next(steps)), str(y)], check=True)
            return (r := self.app.window_rect())["width"] > rect["width"] + 30 and r

        try:
            wider = wait_until(dragged_wider, what="the window to follow the drag")
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
        self.assertEqual(wider["height"], rect["height"])
        self.app.set_window_rect(width=1400, height=880)

    def test_notifications_are_granted_to_the_app_origin(self):
        self.assertEqual(self.app.execute("return Notification.permission;"), "granted")


if __name__ == "__main__":
    unittest.main()
