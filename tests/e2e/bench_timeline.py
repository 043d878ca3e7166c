"""Figures for the Editor's timeline with CLIPS clips on eight tracks (500 unless BENCH_CLIPS says;
printed, never asserted): the gaps between the frames the window paints (requestAnimationFrame times)
while the timeline scrolls, zooms with Ctrl+wheel, is scrubbed with the pointer and has a clip dragged
along it; the main-thread time of the drag's release and of an undo, and the frame gaps after each; and
200 focus moves along a track by Alt+Right, from the key press to the focus event a screen reader hears
(those where the timeline scrolls to the clip apart) and the frame gaps meanwhile, with a screen reader
listening on the accessibility bus when python3-pyatspi is installed."""

import os
import subprocess
import sys
import time

from bench_support import MEASURE, measured, percentiles, pointer, studio
from frame_support import click, wait_for_studio
from harness import ROOT
from keyboard_support import ALT, SHIFT, TAB, press
from screen_reader import Reader, reader_available, start_accessibility_bus
from webdriver import wait_until

CLIPS = int(os.environ.get("BENCH_CLIPS", "500"))


def media(folder, takes=5, size="320x180"):
    """Short videos, each with its own tone, a still and a sound: the media files a benchmark project's
    clips read."""
    videos = []
    for i in range(takes):
        path = os.path.join(folder, f"take{i}.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size={size}:rate=24:duration=4",
                        "-f", "lavfi", "-i", f"sine=frequency={300 + 100 * i}:duration=4", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path], check=True)
        videos.append(path)
    still = os.path.join(folder, "still.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={size}", "-frames:v", "1",
                    still], check=True)
    music = os.path.join(folder, "music.wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=4", music],
                   check=True)
    return [*videos, still, music]


def project_text(files):
    return subprocess.run(["npx", "vite-node", "tests/e2e/bench_timeline_project.ts", "--", str(CLIPS), *files],
                          cwd=ROOT, capture_output=True, text=True, check=True).stdout


# Times the page's own handling of the next `arguments[0]` event (from the first listener, on the
# document, to the last, on the window) and the gaps of the 30 frames after it, into window.__after.
AFTER = """
window.__after = null;
const marks = {};
document.addEventListener(arguments[0], () => { marks.at = performance.now(); }, {capture: true, once: true});
window.addEventListener(arguments[0], () => {
  const own = performance.now() - marks.at, frames = [];
  let last = performance.now();
  const tick = (t) => {
    frames.push(t - last);
    last = t;
    if (frames.length < 30) requestAnimationFrame(tick); else window.__after = {own, frames};
  };
  requestAnimationFrame(tick);
}, {once: true});
"""


def after(app, what):
    """The figures AFTER left: the event's own time and the frame gaps after it."""
    done = wait_until(lambda: app.execute("return window.__after;"), timeout=60, what=f"the frames after {what}")
    return f"{done['own']:.1f} ms of its own, the 30 frames after it: frame gaps {percentiles(done['frames'])}"


def gaps(app):
    frames = measured(app)[1]
    return f"frame gaps {percentiles(frames)} ({len(frames)} frames)"


def in_frames(app, script, count):
    """Runs `script` (with `step` set) once a frame, `count` times, measuring the frames meanwhile."""
    app.execute_async(MEASURE + f"""
        const tl = document.getElementById('ed-tl'), r = tl.getBoundingClientRect();
        let step = 0;
        const next = () => {{ {script}; if (++step < {count}) requestAnimationFrame(next); else done(true); }};
        requestAnimationFrame(next);""")


# Each focus move: from the key press (the key event's own time) to the focus event on the clip, and
# whether the timeline scrolled for it.
FOCUS_MOVES = """
const moves = window.__moves = [];
const tl = document.getElementById('ed-tl');
let pressed = null;
document.addEventListener('keydown', (e) => { pressed = {at: e.timeStamp, left: tl.scrollLeft}; }, true);
tl.addEventListener('focusin', () => {
  if (pressed) moves.push({took: performance.now() - pressed.at, scrolled: tl.scrollLeft !== pressed.left});
  pressed = null;
});
"""
RIGHT = "\ue014"


def heard_after(app, reader, keys, predicate):
    """Presses the keys and waits for the reader to get the event they make; answers the milliseconds."""
    reader.forget()
    sent = time.monotonic()
    press(app, *keys)
    return (reader.hears(lambda e: predicate(e) and e["at"] >= sent, what="the focus event")["at"] - sent) * 1000


def focused_clip(event):
    return event["event"].startswith("object:state-changed:focused") and event["name"].startswith("clip ")


def focus_moves(app, pid, count=200):
    """Alt+Right `count` times from the first clip of V1, heard by a screen reader when one can listen;
    prints the figures."""
    reader = Reader(pid) if reader_available() else None
    app.execute("document.getElementById('ed-tl').scrollLeft = 0;")
    app.execute("document.querySelector('#ed-tl .ed-row[data-track=\"t1\"] .ed-clip').focus();")
    app.execute(FOCUS_MOVES + MEASURE)
    took = [heard_after(app, reader, (ALT, RIGHT), focused_clip) if reader else press(app, ALT, RIGHT)
            for _ in range(count)]
    frames = measured(app)[1]
    moves = app.execute("return window.__moves;")
    heard = "with a screen reader listening" if reader else "with no screen reader"
    if reader:
        print(f"Editor timeline, {CLIPS} clips: Alt+Right, key press to the focus event the screen reader gets: "
              f"{percentiles(took)}; scrolling to the clip "
              f"{percentiles([t for t, m in zip(took, moves) if m['scrolled']] or [0])}")
        # What the keys, the bus and the reader's own questions cost alone: Tab between two buttons.
        app.execute("document.getElementById('ed-open').focus();")
        named = lambda e: e["event"].startswith("object:state-changed:focused") and e["name"] in ("Open", "Save")
        alone = [heard_after(app, reader, (SHIFT, TAB) if k % 2 else (TAB,), named) for k in range(40)]
        print(f"For comparison, Tab between two buttons, key press to the focus event the screen reader gets: "
              f"{percentiles(alone)}")
        reader.stop()
    scrolled = [m["took"] for m in moves if m["scrolled"]]
    stayed = [m["took"] for m in moves if not m["scrolled"]]
    print(f"Editor timeline, {CLIPS} clips: Alt+Right {heard}, key press to focus event, {len(moves)} moves: "
          f"{percentiles([m['took'] for m in moves])}; {len(stayed)} in view {percentiles(stayed)}"
          + (f"; {len(scrolled)} scrolling to the clip {percentiles(scrolled)}" if scrolled else ""))
    print(f"Editor timeline, {CLIPS} clips: Alt+Right {heard}, frame gaps {percentiles(frames)} ({len(frames)} frames)")


def centre(app, css):
    return app.execute("const e = [...document.querySelectorAll(arguments[0])].find(e => {"
                       " const r = e.getBoundingClientRect(), t = document.getElementById('ed-tl').getBoundingClientRect();"
                       " return r.left > t.left + 100 && r.right < t.right; });"
                       "const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                       css)


def main():
    # Started before the program, which then joins it as on a desktop with a screen reader on.
    if reader_available():
        start_accessibility_bus()
    with studio() as (world, app):
        text = project_text(media(world.elsewhere))
        app.execute_async("window.__zorvShell.invoke('editor_autosave_put', {text: arguments[0]}).then(done, done);", text)
        app.execute("location.reload();")
        wait_until(lambda: app.execute("return document.readyState === 'complete';"), what="the reload")
        wait_for_studio(app)
        click(app, '#nav a[data-page="editor"]')
        wait_until(lambda: app.execute("return document.querySelectorAll('#ed-tl .ed-clip').length > 0;"), timeout=60,
                   what="the restored project's clips")
        app.execute("document.getElementById('ed-tl').scrollLeft = 0;")

        in_frames(app, "", 60)
        print(f"Editor timeline, {CLIPS} clips: standing still, {gaps(app)}")
        drawn = app.execute("const v = document.getElementById('ed-canvas'), r = v.getBoundingClientRect();"
                            "return [v.width, v.height, Math.round(r.width), Math.round(r.height)];")
        print("Editor viewer: drawn at {} x {} pixels, shown at {} x {}".format(*drawn))
        in_frames(app, "tl.scrollLeft += 150", 60)
        print(f"Editor timeline, {CLIPS} clips: scrolling, {gaps(app)}")
        in_frames(app, "tl.dispatchEvent(new WheelEvent('wheel', {ctrlKey: true, deltaY: step % 20 < 10 ? -100 : 100,"
                       " bubbles: true, cancelable: true, clientX: r.left + 300, clientY: r.top + 40}))", 40)
        print(f"Editor timeline, {CLIPS} clips: Ctrl+wheel zoom, {gaps(app)}")

        app.execute("document.getElementById('ed-tl').scrollLeft = 0;" + MEASURE)
        x, y = app.execute("const r = document.querySelector('#ed-tl .ed-ruler').getBoundingClientRect();"
                           "return [Math.round(r.left + 200), Math.round(r.top + r.height / 2)];")
        pointer(app, x, y, [(12 * k, 0) for k in range(1, 41)])
        print(f"Editor timeline, {CLIPS} clips: scrubbing (40 moves), {gaps(app)}")

        app.execute(MEASURE)
        app.execute(AFTER, "pointerup")
        x, y = centre(app, "#ed-tl .ed-row[data-track='t2'] .ed-clip .ed-clip-name")
        pointer(app, x, y, [(6 * k, 0) for k in range(1, 31)])
        print(f"Editor timeline, {CLIPS} clips: dragging a clip (30 moves), {gaps(app)}")
        print(f"Editor timeline, {CLIPS} clips: the drag's release, {after(app, 'the release')}")

        for step in ("undo", "redo", "undo"):
            app.execute(AFTER, "click")
            click(app, f"#ed-{step}")
            print(f"Editor timeline, {CLIPS} clips: {step}, {after(app, step)}")

        focus_moves(app, app.driver.programs()[0])


if __name__ == "__main__":
    sys.exit(main())
