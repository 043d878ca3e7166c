"""Figures for the Editor's timeline with 500 clips (printed, never asserted): the gaps between the
frames the window paints (requestAnimationFrame times) while the timeline scrolls, zooms with
Ctrl+wheel, is scrubbed with the pointer and has a clip dragged along it."""

import os
import subprocess
import sys

from bench_support import MEASURE, measured, percentiles, pointer, studio
from frame_support import click, wait_for_studio
from harness import ROOT
from webdriver import wait_until

CLIPS = 500


def media(folder, takes=5, size="320x180"):
    """Short videos, each with its own tone, and a sound: the media files a benchmark project's clips read."""
    videos = []
    for i in range(takes):
        path = os.path.join(folder, f"take{i}.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size={size}:rate=24:duration=4",
                        "-f", "lavfi", "-i", f"sine=frequency={300 + 100 * i}:duration=4", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path], check=True)
        videos.append(path)
    music = os.path.join(folder, "music.wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=4", music],
                   check=True)
    return videos, music


def project_text(videos, music):
    return subprocess.run(["npx", "vite-node", "tests/e2e/bench_timeline_project.ts", "--", str(CLIPS), *videos, music],
                          cwd=ROOT, capture_output=True, text=True, check=True).stdout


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


def centre(app, css):
    return app.execute("const e = [...document.querySelectorAll(arguments[0])].find(e => {"
                       " const r = e.getBoundingClientRect(), t = document.getElementById('ed-tl').getBoundingClientRect();"
                       " return r.left > t.left + 100 && r.right < t.right; });"
                       "const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                       css)


def main():
    with studio() as (world, app):
        text = project_text(*media(world.elsewhere))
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
        x, y = centre(app, "#ed-tl .ed-row[data-track='t2'] .ed-clip .ed-clip-name")
        pointer(app, x, y, [(6 * k, 0) for k in range(1, 31)])
        print(f"Editor timeline, {CLIPS} clips: dragging a clip (30 moves), {gaps(app)}")


if __name__ == "__main__":
    sys.exit(main())
