"""What the editor's end-to-end tests share: a program opened on the Editor, a video whose frames show
their numbers, keys, the file chooser, the autosave, and reading which source frame the viewer shows."""

import json
import math
import os
import subprocess

from frame_support import click, settle, wait_for_studio
from harness import ARTIFACTS, ProgramTestCase
from webdriver import wait_until

FPS = 24
KEY = {"shift": "\ue008", "ctrl": "\ue009", "left": "\ue012", "right": "\ue014", "delete": "\ue017"}


BITS = 7


class EditorTestCase(ProgramTestCase):
    """One program per class, started on the Editor page."""

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)
        click(cls.app, '#nav a[data-page="editor"]')

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    def restart(self):
        type(self).stop_program()
        type(self).start_program()

    def message(self):
        """The message line's text and whether it is a failure; None while it is hidden."""
        return self.app.execute("const m = document.getElementById('ed-msg');"
                                "return m.hidden ? null : [m.textContent, m.classList.contains('error')];")


def autosaved(world):
    """The editor's autosave as the program keeps it (a project file in the data folder), or None."""
    try:
        with open(os.path.join(world.data, "editor", "autosave.zorvedit"), encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def make_numbered_video(path, seconds=4):
    """Each frame shows its number, written large and as seven black or white squares along the top
    (lowest bit on the left), which the viewer's pixels can be read back from."""
    squares = f"if(lt(Y,40)*lt(X,{40 * BITS}),16+219*mod(floor(N/pow(2,floor(X/40))),2),100)"
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y",
         "-f", "lavfi", "-i", f"nullsrc=s=320x180:r={FPS}:d={seconds},geq=lum='{squares}':cb=128:cr=128",
         "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
         "-vf", "drawtext=text='%{frame_num}':fontsize=110:fontcolor=white:x=(w-tw)/2:y=(h-th)/2+20",
         "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path],
        check=True)


def make_tone(path, seconds=2):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=frequency=330:duration={seconds}", path],
                   check=True)


# Points on the viewer are given on a picture of the frame this many pixels wide; the canvas draws at
# the size it is shown at, so they are mapped onto its pixels.
FRAME_WIDTH = 1280


def viewer_scale(app):
    """The viewer's pixels per pixel of the FRAME_WIDTH-wide picture."""
    return app.execute(f"return document.getElementById('ed-canvas').width / {FRAME_WIDTH};")


def on_viewer_pixel(app, points):
    """Each point moved to the centre of the viewer pixel it falls in, so another picture of the frame
    (the export) can be read where the viewer's pixel was drawn."""
    scale = viewer_scale(app)
    return [((math.floor(x * scale) + 0.5) / scale, (math.floor(y * scale) + 0.5) / scale) for x, y in points]


def viewer_pixels(app, points):
    """RGB of the viewer at each (x, y) on the FRAME_WIDTH-wide picture, read from a 2D copy of the canvas."""
    return app.execute(
        "const v = document.getElementById('ed-canvas'); const c = document.createElement('canvas');"
        "c.width = v.width; c.height = v.height; const g = c.getContext('2d'); g.drawImage(v, 0, 0);"
        f"const s = v.width / {FRAME_WIDTH};"
        "return arguments[0].map(([x, y]) =>"
        " [...g.getImageData(Math.floor(x * s), Math.floor(y * s), 1, 1).data.slice(0, 3)]);",
        [list(p) for p in points])


def shown_frame(app):
    """The source frame the viewer shows, read from its squares (the frame picture is 4 times the video)."""
    squares = viewer_pixels(app, [(80 + 160 * k, 80) for k in range(BITS)])
    return sum(1 << k for k, rgb in enumerate(squares) if rgb[0] > 128)


def send_keys(app, css, *keys):
    element = app.find(css)
    app._call("POST", f"/element/{element}/value", {"text": "".join(keys)})  # noqa: SLF001


def dialog_windows(title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True, text=True)
    return r.stdout.split()


def answer_open_dialog(path, attempts=3):
    """Types a path into the native open dialog that the page opened and confirms it. A busy X server
    can lose typed keys, so the path is typed again when the dialog does not take it."""
    window = wait_until(lambda: dialog_windows("Open files"), timeout=15, what="the open dialog")[0]

    # The location field takes a Return only once it has looked the typed folder up.
    def confirmed():
        if not dialog_windows("Open files"):
            return True
        subprocess.run(["xdotool", "key", "Return"], check=True)
        return False

    for attempt in range(attempts):
        if not dialog_windows("Open files"):
            return
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "ctrl+l", "ctrl+a", "type", path],
                       check=True)
        try:
            wait_until(confirmed, timeout=6, interval=1, what="the open dialog to close")
            return
        except TimeoutError:
            if attempt == attempts - 1:
                subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "open_dialog_left_open.png")])
                raise


def answer_save_dialog_in(folder):
    """Keeps the name the save dialog suggests and puts the folder in front of it."""
    window = wait_until(lambda: dialog_windows("Save file"), timeout=15, what="the save dialog")[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "Home", "type", folder.rstrip("/") + "/"],
                   check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_until(lambda: not dialog_windows("Save file"), timeout=10, what="the save dialog to close")


def answer_save_dialog(path):
    """Types a path into the native save dialog that the page opened and confirms it."""
    window = wait_until(lambda: dialog_windows("Save file"), timeout=15, what="the save dialog")[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "ctrl+a", "type", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_until(lambda: not dialog_windows("Save file"), timeout=10, what="the save dialog to close")
