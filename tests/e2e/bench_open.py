"""Figures for opening an Editor project of the timeline benchmark's clips over its 8 media files
(printed, never asserted): the time from the open dialog closing to the project's first frame on
screen, when each media file's check came back and when the last did, measured three times."""

import os
import sys
import threading
import time

from bench_support import studio
from bench_timeline import CLIPS, media, project_text
from editor_support import answer_open_dialog, dialog_windows
from frame_support import click
from webdriver import wait_until


def shown(app):
    """The message line and the project name the page shows."""
    return app.execute("const m = document.getElementById('ed-msg');"
                       "return [m.hidden ? '' : m.textContent, document.getElementById('ed-name').value];")


def painted(app):
    """Returns once the frame drawn next is on screen."""
    app.execute_async("requestAnimationFrame(() => setTimeout(done, 0));")


class DialogClosing(threading.Thread):
    """Notes when the open dialog closes: answering it checks for that only once a second."""

    def __init__(self):
        super().__init__(daemon=True)
        self.closed_at = None

    def run(self):
        wait_until(lambda: dialog_windows("Open files"), timeout=15, interval=0.005, what="the open dialog")
        wait_until(lambda: not dialog_windows("Open files"), timeout=60, interval=0.005, what="it to close")
        self.closed_at = time.monotonic()


def main():
    with studio() as (world, app):
        path = os.path.join(world.elsewhere, "big.zorvedit")
        with open(path, "w", encoding="utf-8") as f:
            # Six videos, a still and a sound: eight files for the project's clips.
            f.write(project_text(media(world.elsewhere, takes=6, size="1280x720")))
        click(app, '#nav a[data-page="editor"]')
        for run in range(3):
            # The last run's "Opened" line and name would otherwise count as this run's at once.
            app.execute("document.getElementById('ed-msg').textContent = '';"
                        "document.getElementById('ed-name').value = '';")
            closing = DialogClosing()
            closing.start()
            click(app, "#ed-open")
            answer_open_dialog(path)
            closing.join()
            started = closing.closed_at
            seen = []
            on_screen = []

            def opened():
                text, name = shown(app)
                if name == "Bench" and not on_screen:
                    painted(app)
                    on_screen.append(time.monotonic() - started)
                if text.startswith("Opening") and (not seen or seen[-1][1] != text):
                    seen.append((time.monotonic() - started, text))
                return text == "Opened big.zorvedit"

            wait_until(opened, timeout=120, interval=0.005, what="the project opened")
            took = time.monotonic() - started
            steps = ", ".join(f"{text.split(': ')[1].split(' media')[0]} at {at:.2f} s" for at, text in seen)
            print(f"Editor open, {CLIPS} clips over 8 media files, run {run + 1}: on screen {on_screen[0]:.2f} s, "
                  f"every file checked {took:.2f} s after the dialog closed (checked: {steps})")


if __name__ == "__main__":
    sys.exit(main())
