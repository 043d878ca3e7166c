"""The Editor's colour mode through the real program: the Gain wheel, a full grade whose viewer picture
matches the exported file inside, outside and on the edge of the power window, a 1D LUT refused, the
scopes drawn from the viewer, the viewer drawn again after the page or its GL context went away, and
the grade commands."""

import json
import os
import struct
import subprocess
import unittest
import zlib

from editor_support import answer_open_dialog, answer_save_dialog, autosaved, on_viewer_pixel, viewer_pixels
from frame_support import click, settle, text_of, wait_for_studio
from harness import ARTIFACTS, ProgramTestCase
from webdriver import wait_until

PATCH = (190, 120, 60)
# Viewer against export: the export goes through 8-bit YCbCr twice and H.264, the viewer not.
TOLERANCE = 5


def write_png(path, width, height, rgb):
    """A flat-coloured PNG with no colour chunks, so the viewer and ffmpeg read the same bytes."""
    row = b"\0" + bytes(rgb) * width

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def write_cube(path, size=9):
    """A warm look: a little green mixed into red, green bent, blue lifted and squeezed."""
    lines = ["TITLE \"warm\"", f"LUT_3D_SIZE {size}"]
    for b in range(size):
        for g in range(size):
            for r in range(size):
                x, y, z = r / (size - 1), g / (size - 1), b / (size - 1)
                lines.append(f"{0.9 * x + 0.1 * y:.6f} {y ** 1.15:.6f} {0.1 + 0.8 * z:.6f}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def exported_pixels(path, seconds, points):
    """RGB of one frame of the file at each (x, y), as ffmpeg decodes it."""
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "json",
                                       path], capture_output=True, text=True, check=True).stdout)["streams"][0]
    width = probe["width"]
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(seconds), "-i", path, "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return [list(raw[(int(y) * width + int(x)) * 3:(int(y) * width + int(x)) * 3 + 3]) for x, y in points]


class ColourTools(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        cls.patch = os.path.join(world.elsewhere, "patch.png")
        write_png(cls.patch, 320, 180, PATCH)
        cls.lut = os.path.join(world.elsewhere, "warm.cube")
        write_cube(cls.lut)
        cls.flat_lut = os.path.join(world.elsewhere, "flat.cube")
        with open(cls.flat_lut, "w", encoding="utf-8") as f:
            f.write("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n")

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)
        click(cls.app, '#pagebar button[data-mode="color"]')

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    def js(self, script, *args):
        return self.app.execute(script, *args)

    def grade(self):
        return autosaved(self.world)["tracks"][0]["clips"][0]["grade"]

    def box(self, css):
        return self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height];", css)

    def pointer(self, *actions):
        self.app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": list(actions)}]})
        self.app._call("DELETE", "/actions")  # noqa: SLF001

    def drag(self, x1, y1, x2, y2):
        move = lambda x, y, ms=0: {"type": "pointerMove", "origin": "viewport", "x": int(x), "y": int(y), "duration": ms}
        self.pointer(move(x1, y1), {"type": "pointerDown", "button": 0}, move((x1 + x2) / 2, (y1 + y2) / 2, 100),
                     move(x2, y2, 100), {"type": "pointerUp", "button": 0})

    def double_click(self, x, y):
        press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.pointer({"type": "pointerMove", "origin": "viewport", "x": int(x), "y": int(y)}, *press, *press)

    def slide(self, label, value):
        """Moves a slider of the side panel to a value and lets it go, as a drag on it would."""
        self.js("const s = document.querySelector(`#ed-insp input[aria-label=\"${arguments[0]}\"]`);"
                "s.value = arguments[1]; s.dispatchEvent(new Event('input', {bubbles: true}));"
                "s.dispatchEvent(new Event('change', {bubbles: true}));", label, str(value))

    def button(self, text):
        self.js("[...document.querySelectorAll('#ed-insp button')].find(b => b.textContent === arguments[0]).click();",
                text)

    def mode(self, mode):
        click(self.app, f'#pagebar button[data-mode="{mode}"]')
        wait_until(lambda: self.js("return document.body.dataset.edmode;") == mode, what=f"{mode} mode")

    def test_1_gain_wheel_to_its_edge_and_back(self):
        self.assertEqual(text_of(self.app, "ed-insp"), "Add a clip to the timeline and select it to grade it.")
        self.js("window.dispatchEvent(new CustomEvent('zorv:output', {detail: {path: arguments[0]}}));", self.patch)
        wait_until(lambda: self.js("return !!document.querySelector('#ed-pool .ed-asset');"), what="the pool row")
        self.js("document.querySelector('#ed-pool .ed-asset').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")
        wheel = 'canvas[aria-label="Gain colour wheel"]'
        wait_until(lambda: self.js("return !!document.querySelector(arguments[0]);", wheel), what="the colour panel")
        left, top, width, height = self.box(wheel)
        cx, cy = left + width / 2, top + height / 2
        self.drag(cx, cy, left + width + 12, cy)
        wait_until(lambda: self.grade().get("gain3") != [1, 1, 1], what="the wheel's commit")
        for got, want in zip(self.grade()["gain3"], [1.5, 0.75, 0.75]):
            self.assertAlmostEqual(got, want, delta=0.01)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "ColourTools.gain_at_edge.png"))
        self.double_click(cx, cy)
        wait_until(lambda: self.grade()["gain3"] == [1, 1, 1], what="the wheel's reset")

    def test_2_viewer_matches_the_export_inside_outside_and_on_the_window_edge(self):
        # Lift, gamma and gain through their wheels and masters, then saturation and hue.
        left, top, width, height = self.box('canvas[aria-label="Lift colour wheel"]')
        self.drag(left + width / 2, top + height / 2, left + width * 0.3, top + height * 0.4)
        wait_until(lambda: self.grade()["lift3"] != [0, 0, 0], what="the lift wheel")
        for label, value in (("Lift master", 0.03), ("Gamma master", 1.25), ("Gain master", 1.1), ("Saturation", 1.4),
                             ("Hue", 25)):
            self.slide(label, value)
        self.button("Load LUT (.cube)")
        answer_open_dialog(self.lut)
        wait_until(lambda: self.grade()["lut"] == self.lut, timeout=10, what="the LUT")
        self.assertEqual(self.js("return document.querySelector('.ed-lut-name').textContent;"), "warm.cube")
        click(self.app, "#ed-insp .ed-check input")
        for label, value in (("Window X", 0.35), ("Window Y", 0.45), ("Window width", 0.3), ("Window height", 0.35),
                             ("Window softness", 0.5)):
            self.slide(label, value)
        # The autosave is written after the slider's commit returns, newest project last.
        wait_until(lambda: self.grade()["win"]["soft"] == 0.5, what="the window's autosave")
        self.assertEqual(self.grade()["win"], {"on": True, "x": 0.35, "y": 0.45, "rx": 0.3, "ry": 0.35, "soft": 0.5,
                                               "invert": False})
        self.assertEqual(self.grade()["saturation"], 1.4)
        # A 720p project, so the export's pixels are the viewer's; the clip smaller and off centre, so the
        # window must follow the clip's picture.
        self.mode("edit")
        self.js("const f = document.getElementById('ed-fmt'); f.value = '1280x720'; f.dispatchEvent(new Event('change'));")
        click(self.app, "#ed-tl .ed-clip .ed-clip-name")
        wait_until(lambda: self.js("return !!document.querySelector('#ed-insp input[aria-label=\"Scale\"]');"),
                   what="the inspector")
        for label, value in (("Scale", 0.6), ("Position X", 0.12), ("Position Y", -0.05)):
            self.slide(label, value)
        self.mode("color")
        # The clip's picture on the 1280 x 720 frame, and where the window's centre, its half-mask ring
        # and a point well outside it fall there, at the centres of the viewer's pixels.
        dw, dh = 320 * 4 * 0.6, 180 * 4 * 0.6
        x0, y0 = (1280 - dw) / 2 + 0.12 * 1280, (720 - dh) / 2 - 0.05 * 720
        places = {"inside": (0.35, 0.45), "edge": (0.35 + 0.3 * 0.75, 0.45), "outside": (0.92, 0.9)}
        on_frame = [(x0 + u * dw, y0 + v * dh) for u, v in places.values()]
        on_viewer = dict(zip(places, on_viewer_pixel(self.app, on_frame)))
        wait_until(lambda: viewer_pixels(self.app, [on_viewer["inside"]])[0] != list(PATCH), what="the graded viewer")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "ColourTools.graded_viewer.png"))
        viewer = dict(zip(places, viewer_pixels(self.app, list(on_viewer.values()))))

        out = os.path.join(self.world.elsewhere, "graded.mp4")
        self.js("const c = document.getElementById('ed-codec'); c.value = 'x264'; c.dispatchEvent(new Event('change'));")
        click(self.app, "#ed-export")
        wait_until(lambda: self.js("return !!document.querySelector('.zorv-modal input[type=checkbox]');"),
                   what="the review dialog")
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal-buttons button:last-child")
        answer_save_dialog(out)
        wait_until(lambda: text_of(self.app, "ed-msg") == "Exported graded.mp4", timeout=180, what="the export")
        exported = dict(zip(places, exported_pixels(out, 1, list(on_viewer.values()))))
        for place in places:
            for channel in range(3):
                self.assertLessEqual(abs(viewer[place][channel] - exported[place][channel]), TOLERANCE,
                                     f"{place}: viewer {viewer[place]}, export {exported[place]}")
        # Outside the window the clip stays as it is; inside it is graded, and the edge lies between.
        for channel in range(3):
            self.assertLessEqual(abs(viewer["outside"][channel] - PATCH[channel]), 2)
        self.assertGreater(abs(viewer["inside"][2] - PATCH[2]), 20)
        for channel in range(3):
            low, high = sorted((viewer["inside"][channel], viewer["outside"][channel]))
            self.assertTrue(low - 2 <= viewer["edge"][channel] <= high + 2, (viewer, channel))

    def test_3_a_1d_lut_is_refused_and_the_grade_keeps_its_lut(self):
        self.button("Load LUT (.cube)")
        answer_open_dialog(self.flat_lut)
        wait_until(lambda: self.js("return document.querySelector('.ed-lut-name').textContent;")
                   == "1D LUTs are not supported, use a 3D .cube", what="the LUT's error")
        self.assertEqual(self.grade()["lut"], self.lut)
        self.js("document.querySelector('.ed-grade-commands').scrollIntoView();")

    def test_4_scopes_draw_the_viewer_picture(self):
        self.assertFalse(self.js("return document.getElementById('ed-scope').hidden;"))
        # Where the viewer's 128 x 72 sample puts each column's luma on the waveform, for a black column
        # beside the clip and one through it.
        rows = self.js(
            "const s = document.createElement('canvas'); s.width = 128; s.height = 72; const g = s.getContext('2d');"
            "g.drawImage(document.getElementById('ed-canvas'), 0, 0, 128, 72);"
            "return [2, 80].map(x => { const d = g.getImageData(x, 36, 1, 1).data;"
            " return Math.floor(127 - (0.2126 * d[0] + 0.7152 * d[1] + 0.0722 * d[2]) / 255 * 127); });")
        scope = ("const g = document.getElementById('ed-scope').getContext('2d');"
                 "return arguments[0].map(([x, y]) => [...g.getImageData(x, y, 1, 1).data]);")
        black, through = rows
        marks = self.js(scope, [[2, black], [80, through], [2, 40]])
        for r, g, b, _ in marks[:2]:
            self.assertGreater(g, r + 30)
        self.assertLess(marks[2][1], 30)
        click(self.app, "#ed-scopes")
        self.assertTrue(self.js("return document.getElementById('ed-scope').hidden;"))
        click(self.app, "#ed-scopes")

    def test_6_copy_paste_apply_to_all_and_reset(self):
        self.button("Paste grade")
        wait_until(lambda: text_of(self.app, "ed-msg") == "Copy a grade first", what="the paste refusal")
        self.assertTrue(self.js("return document.getElementById('ed-msg').classList.contains('error');"))
        self.button("Copy grade")
        wait_until(lambda: text_of(self.app, "ed-msg") == "Grade copied", what="the copy")
        # A second still on V2, then V2 locked: applying to all grades it as well.
        self.js("document.querySelector('#ed-pool .ed-asset').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")
        wait_until(lambda: autosaved(self.world)["tracks"][1]["clips"], what="the still on V2")
        click(self.app, '#ed-tl .ed-row[data-track="t2"] .ed-flag[data-flag="locked"]')
        wait_until(lambda: autosaved(self.world)["tracks"][1]["locked"], what="V2 locked")
        graded = self.grade()
        self.button("Apply to all clips")
        wait_until(lambda: autosaved(self.world)["tracks"][1]["clips"][0]["grade"] == graded,
                   what="the grade on V2")
        self.button("Reset")
        wait_until(lambda: self.grade()["lut"] == "", what="the reset")
        self.assertEqual(self.grade()["saturation"], 1)
        self.assertEqual(autosaved(self.world)["tracks"][1]["clips"][0]["grade"], graded)
        self.button("Paste grade")
        wait_until(lambda: self.grade()["lut"] == self.lut, what="the pasted grade")
        self.assertEqual(self.grade()["hue"], 25)

    def context_lost(self):
        return self.js("return document.getElementById('ed-canvas').getContext('webgl2').isContextLost();")

    def test_5_the_viewer_comes_back_after_leaving_the_page_and_after_a_lost_context(self):
        point = [(640, 300)]
        click(self.app, '#nav a[data-page="generate"]')
        wait_until(self.context_lost, what="the viewer's context to be given up")
        click(self.app, '#pagebar button[data-mode="color"]')
        wait_until(lambda: not self.context_lost(), what="the context back")
        self.js("window.__lose = document.getElementById('ed-canvas').getContext('webgl2')"
                ".getExtension('WEBGL_lose_context'); window.__lose.loseContext();")
        wait_until(self.context_lost, what="the lost context")
        self.js("window.__lose.restoreContext();")
        wait_until(lambda: not self.context_lost(), what="the restored context")
        # Drawing goes on: a change of the grade reaches the viewer.
        before = viewer_pixels(self.app, point)
        self.slide("Exposure", -1)
        wait_until(lambda: viewer_pixels(self.app, point)[0][0] < before[0][0] - 20, what="the darker viewer")

# The viewer reads the 10-bit picture as WebKit's 8-bit RGB, and near its peak the PQ curve makes one
# step of those several levels of the mapped picture.
HDR_TOLERANCE = 8


def pq_code(nits):
    """The 10-bit code (limited range) at which PQ carries this many nits."""
    m1, m2, c1, c2, c3 = 0.1593017578125, 78.84375, 0.8359375, 18.8515625, 18.6875
    y = (nits / 10000) ** m1
    return round(64 + ((c1 + c2 * y) / (1 + c3 * y)) ** m2 * 876)


class HdrViewer(ProgramTestCase):
    """An HDR clip as phones record it: the viewer shows the tone-mapped picture the export will be."""

    @classmethod
    def prepare_world(cls, world):
        cls.clip = os.path.join(world.elsewhere, "hdr.mp4")
        dark, white, bright = (pq_code(n) for n in (10, 100, 1000))
        bands = f"if(lt(X,W/3),{dark},if(lt(X,2*W/3),{white},{bright}))"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"color=c=gray:s=320x180:r=25:d=2,format=yuv420p10le,geq=lum='{bands}':cb=512:cr=512",
                        "-c:v", "libx265", "-crf", "4", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
                        "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc", cls.clip],
                       check=True)

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)
        click(cls.app, '#pagebar button[data-mode="color"]')

    def test_1_the_viewer_shows_the_tone_mapped_picture_the_export_makes(self):
        js = self.app.execute
        js("window.dispatchEvent(new CustomEvent('zorv:output', {detail: {path: arguments[0]}}));", self.clip)
        wait_until(lambda: js("return !!document.querySelector('#ed-pool .ed-asset');"), what="the pool row")
        js("document.querySelector('#ed-pool .ed-asset').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")
        points = on_viewer_pixel(self.app, [(1280 * k / 6, 360) for k in (1, 3, 5)])
        wait_until(lambda: viewer_pixels(self.app, points)[1] != [0, 0, 0], what="the clip in the viewer")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "HdrViewer.viewer.png"))
        viewer = viewer_pixels(self.app, points)
        out = os.path.join(self.world.elsewhere, "hdr-export.mp4")
        js("const c = document.getElementById('ed-codec'); c.value = 'x264'; c.dispatchEvent(new Event('change'));")
        click(self.app, "#ed-export")
        wait_until(lambda: js("return !!document.querySelector('.zorv-modal input[type=checkbox]');"),
                   what="the review dialog")
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal-buttons button:last-child")
        answer_save_dialog(out)
        wait_until(lambda: text_of(self.app, "ed-msg") == "Exported hdr-export.mp4", timeout=180, what="the export")
        # The export is the project's 1920 pixels wide, the points on the viewer's 1280-wide picture.
        exported = exported_pixels(out, 1, [(x * 1.5, y * 1.5) for x, y in points])
        for shown, made in zip(viewer, exported):
            for channel in range(3):
                self.assertLessEqual(abs(shown[channel] - made[channel]), HDR_TOLERANCE,
                                     f"viewer {viewer}, export {exported}")
        # Not PQ's codes read as SDR: 10 nits near black, SDR's white bright.
        self.assertLess(viewer[0][0], 70)
        self.assertGreater(viewer[1][0], 145)


if __name__ == "__main__":
    unittest.main()
