"""The main window and the page in it: its size on a screen of any scale, kept for the next start,
and every page laid out at the smallest size without one control over another."""

import os
import subprocess
import unittest

from frame_support import click, settle, wait_for_studio
from harness import ARTIFACTS, ProgramTestCase, World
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

    def test_every_page_at_its_smallest_size_lays_out_without_overlap(self):
        wait_for_studio(self.app)
        self.app.set_window_rect(width=800, height=500)
        wait_until(lambda: self.app.execute("return innerWidth;") == 1100, what="the smallest window")
        try:
            self.maxDiff = None
            self.assertEqual(layout_faults(self.app, "MainWindow"), {},
                             "pages laid out with controls over each other, cut or out of reach")
        finally:
            self.app.set_window_rect(width=1400, height=880)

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


class RememberedSize(ProgramTestCase):
    def test_the_size_it_was_closed_at_is_the_one_it_opens_at_next(self):
        self.app.set_window_rect(width=1500, height=930)
        wait_until(lambda: (r := self.app.window_rect())["width"] == 1500 and r["height"] == 930,
                   what="the window resized")
        type(self).stop_program()
        type(self).start_program()
        rect = wait_until(lambda: (r := self.app.window_rect())["width"] != 0 and r, what="the window")
        self.assertEqual((rect["width"], rect["height"]), (1500, 930))


class DoubleScaleWorld(World):
    """A HiDPI desktop: every logical pixel is two of the 1920 x 1080 screen's."""

    def env(self):
        return {**super().env(), "GDK_SCALE": "2"}


def device_geometry():
    """The main window's place and size in the screen's own pixels, as the X server has it."""
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tolvane$"], capture_output=True,
                         text=True).stdout.split()
    if not wid:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid[0]], capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}


PAGES = ["generate", "storyboard", "editor", "cut", "fusion", "fairlight", "live", "library", "queue", "presets",
         "deliver", "settings"]

# What the user reads, presses or looks at on the shown page, each as the part of it that can be seen
# (clipped by every box around it that clips, and by the window); answers the pairs that cover each
# other, the controls whose text is cut, and those outside the window with nothing to scroll them in.
# Boxes placed over others on purpose (positioned: a playhead, an overlay, a sticky ruler) are left out.
LAYOUT_FAULTS = """
const page = document.querySelector('#app > section.page.on');
const areas = [document.getElementById('chrome'), document.getElementById('chrome-head'), page,
               document.getElementById('pagebar'), document.getElementById('chrome-foot'), document.getElementById('side')];
const SEEN = 'button, input:not([type=hidden]), select, textarea, canvas, video, img, h1, h2, h3, label, a, p, [tabindex="0"], ' +
             '.status-line, .meta';
const name = (e) => (e.id ? '#' + e.id : e.tagName.toLowerCase() + '.' + [...e.classList].join('.')) +
                    ' "' + (e.getAttribute('aria-label') || e.textContent || '').trim().slice(0, 24) + '"';
const positioned = (e) => {
  for (let a = e; a && a !== document.body; a = a.parentElement)
    if (['absolute', 'fixed', 'sticky'].includes(getComputedStyle(a).position)) return true;
  return false;
};
const clips = (a) => getComputedStyle(a).overflowX !== 'visible' || getComputedStyle(a).overflowY !== 'visible';
const scrolls = (a) => ['auto', 'scroll'].includes(getComputedStyle(a).overflowY) ||
                       ['auto', 'scroll'].includes(getComputedStyle(a).overflowX);
function seen(e) {
  let r = e.getBoundingClientRect();
  let box = {l: r.left, t: r.top, r: r.right, b: r.bottom};
  let reachable = true;
  const cut = (c) => ({l: Math.max(box.l, c.left), t: Math.max(box.t, c.top), r: Math.min(box.r, c.right),
                       b: Math.min(box.b, c.bottom)});
  for (let a = e.parentElement; a && a !== document.documentElement; a = a.parentElement) {
    if (!clips(a)) continue;
    const c = a.getBoundingClientRect();
    const inside = cut(c);
    if ((inside.r - inside.l) * (inside.b - inside.t) < (box.r - box.l) * (box.b - box.t) - 1 && !scrolls(a))
      reachable = false;
    box = inside;
  }
  const view = cut({left: 0, top: 0, right: innerWidth, bottom: innerHeight});
  if (view.r - view.l < box.r - box.l - 1 || view.b - view.t < box.b - box.t - 1) reachable = false;
  return {box: view, reachable};
}
const shown = [];
for (const area of areas) {
  if (!area) continue;
  for (const e of area.querySelectorAll(SEEN)) {
    if (e.closest('[hidden], .screen-reader-only') || !e.checkVisibility({visibilityProperty: true})) continue;
    const r = e.getBoundingClientRect();
    if (r.width < 2 || r.height < 2 || positioned(e)) continue;
    shown.push({e, ...seen(e)});
  }
}
const covered = [], cutText = [], unreachable = [];
for (const s of shown) {
  if (!s.reachable) unreachable.push(name(s.e));
  const e = s.e;
  if ((e.tagName === 'BUTTON' || e.tagName === 'A') && getComputedStyle(e).overflow !== 'visible' &&
      e.scrollWidth > e.clientWidth + 1) cutText.push(name(e));
}
for (let i = 0; i < shown.length; i++)
  for (let j = i + 1; j < shown.length; j++) {
    const [a, b] = [shown[i], shown[j]];
    if (a.e.contains(b.e) || b.e.contains(a.e)) continue;
    const w = Math.min(a.box.r, b.box.r) - Math.max(a.box.l, b.box.l);
    const h = Math.min(a.box.b, b.box.b) - Math.max(a.box.t, b.box.t);
    if (w > 2 && h > 2) covered.push(name(a.e) + ' / ' + name(b.e));
  }
return {covered, cutText, unreachable};
"""


def layout_faults(app, shots):
    """Every page, and the Editor's colour mode, whose panel is wider, each shot as `shots`.smallest.PAGE.png:
    the faults LAYOUT_FAULTS finds, by page."""
    faults = {}
    for page, press in [*((p, f'#nav a[data-page="{p}"]') for p in PAGES),
                        ("editor-color", '#pagebar button[data-mode="color"]')]:
        click(app, press)
        wait_until(lambda: app.execute("return document.querySelector('#app > section.page.on').dataset.page;")
                   == page.split("-")[0], what=f"the {page} page")
        settle(app)
        app.screenshot(os.path.join(ARTIFACTS, f"{shots}.smallest.{page}.png"))
        found = {k: v for k, v in app.execute(LAYOUT_FAULTS).items() if v}
        if found:
            faults[page] = found
    click(app, '#pagebar button[data-mode="edit"]')
    return faults


class DoubleScale(ProgramTestCase):
    world_class = DoubleScaleWorld

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def test_1_opens_within_the_screen_with_its_title_bar_buttons_on_it(self):
        geometry = wait_until(device_geometry, what="the window on the screen")
        self.assertLessEqual(geometry["X"] + geometry["WIDTH"], SCREEN[0], geometry)
        self.assertLessEqual(geometry["Y"] + geometry["HEIGHT"], SCREEN[1], geometry)
        self.assertGreaterEqual(min(geometry["X"], geometry["Y"]), 0, geometry)
        self.assertEqual(self.app.execute("return devicePixelRatio;"), 2)
        close = self.app.execute("const r = document.getElementById('win-close').getBoundingClientRect();"
                                 " return [r.right, r.bottom, innerWidth, innerHeight];")
        self.assertLessEqual(close[0], close[2], "the close button is inside the window")
        # Nothing smaller can be had: the work area is the smallest this screen holds.
        self.app.set_window_rect(width=300, height=200)
        small = device_geometry()
        self.assertEqual((small["WIDTH"], small["HEIGHT"]), (geometry["WIDTH"], geometry["HEIGHT"]))

    def test_2_every_page_at_the_smallest_size_lays_out_without_overlap(self):
        self.maxDiff = None
        self.assertEqual(layout_faults(self.app, "DoubleScale"), {},
                         "pages laid out with controls over each other, cut or out of reach")

if __name__ == "__main__":
    unittest.main()
