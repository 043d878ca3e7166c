"""What the editor's end-to-end tests share: a video whose frames show their numbers, keys, the
file chooser, and reading which source frame the viewer shows."""

import subprocess

from webdriver import wait_until

FPS = 24
KEY = {"shift": "\ue008", "ctrl": "\ue009", "left": "\ue012", "right": "\ue014", "delete": "\ue017"}


BITS = 7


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


def shown_frame(app):
    """The source frame the viewer shows, read from its squares (the canvas is 4 times the video)."""
    return app.execute(
        "const c = document.getElementById('ed-canvas').getContext('2d'); let n = 0;"
        "for (let k = 0; k < arguments[0]; k++) if (c.getImageData(80 + 160 * k, 80, 1, 1).data[0] > 128) n += 1 << k;"
        "return n;", BITS)


def send_keys(app, css, *keys):
    element = app.find(css)
    app._call("POST", f"/element/{element}/value", {"text": "".join(keys)})  # noqa: SLF001


def dialog_windows(title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True, text=True)
    return r.stdout.split()


def answer_save_dialog(path):
    """Types a path into the native save dialog that the page opened and confirms it."""
    window = wait_until(lambda: dialog_windows("Save file"), timeout=15, what="the save dialog")[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "ctrl+a", "type", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_until(lambda: not dialog_windows("Save file"), timeout=10, what="the save dialog to close")
