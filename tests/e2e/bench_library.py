"""Figures for the Library with 200 renders, clips among the newest (printed, never asserted): the gaps
between the frames the window painted (requestAnimationFrame times) while the grid of 200 cards scrolls
down and back up, a `paths` call's round trip meanwhile, and how long the cards in view at the end wait
for their pictures; first with every thumbnail still to be made, then after a new start with all of them
made, which leaves the cost of showing the pictures alone."""

import os
import shutil
import subprocess
import sys
import time

from bench_support import percentiles, studio
from frame_support import click
from harness import World, web_processes
from webdriver import wait_until

RENDERS = 200
CLIP_EVERY = 3  # one render in three a clip, from the newest on
SCROLL_FRAMES = 240  # down, and as many back up

CARDS = "return document.querySelectorAll('#grid .lib-card').length;"
# Cards wholly inside the page's box, and how many of them show their picture.
IN_VIEW = """
const page = document.getElementById('library').getBoundingClientRect();
const seen = [...document.querySelectorAll('#grid .lib-card')].filter((c) => {
  const r = c.getBoundingClientRect();
  return r.top >= page.top && r.bottom <= page.bottom;
});
return [seen.length, seen.filter((c) => { const i = c.querySelector('img'); return !i.hidden && i.naturalWidth > 0; }).length];
"""

# Scrolls the page a step each frame, down to the grid's end and back, timing every frame and one
# quick call sent half way down; the figures are left in window.__scrolled. A slow build takes longer
# than one WebDriver call may, so the test polls for them.
SCROLL = f"""
const page = document.getElementById('library'), frames = [], steps = {SCROLL_FRAMES};
window.__scrolled = null;
const end = page.scrollHeight - page.clientHeight;
let last = performance.now(), n = 0, paths = null;
const tick = (t) => {{
  frames.push(t - last);
  last = t;
  n += 1;
  page.scrollTop = n <= steps ? end * n / steps : end * (2 * steps - n) / steps;
  if (n === steps / 2) {{
    const sent = performance.now();
    window.__zorvShell.invoke('paths', {{}}).then(() => {{ paths = performance.now() - sent; }});
  }}
  if (n < 2 * steps) requestAnimationFrame(tick);
  else {{ page.scrollTop = end; window.__scrolled = {{frames: frames.slice(1), paths}}; }}
}};
requestAnimationFrame(tick);
"""


def fixtures(world):
    """Render-sized pictures and 4 s 720p clips, newest first as the listing orders them."""
    still = os.path.join(world.root, "still.png")
    clip = os.path.join(world.root, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1024x576", "-frames:v", "1",
                    still], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24:duration=4",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", clip], check=True)
    for i in range(RENDERS):
        source = clip if i % CLIP_EVERY == 0 else still
        path = os.path.join(world.engine_output, f"Zorv_render_{i:05d}{os.path.splitext(source)[1]}")
        shutil.copy(source, path)
        stamp = 1_700_000_000 - i
        os.utime(path, (stamp, stamp))


def all_cards_shown(app):
    """The grid paged on from its first page to all its cards."""
    wait_until(lambda: app.execute(CARDS) > 0, timeout=60, what="the first cards")
    while app.execute(CARDS) < RENDERS:
        shown = app.execute(CARDS)
        app.execute("document.getElementById('lib-more').click();")
        wait_until(lambda: app.execute(CARDS) > shown, what="the next page of cards")


def processor_seconds(pid):
    """(own, of the children it has waited for) processor time of a process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / tick, (int(fields[13]) + int(fields[14])) / tick


def processor_use(app):
    """The web process's processor time and that of the program's ended tools (its thumbnails' ffmpeg)."""
    program = app.driver.programs()[0]
    web = [p for p in web_processes(program) if open(f"/proc/{p}/comm").read().startswith("WebKitWebProces")]
    return sum(processor_seconds(p)[0] for p in web), processor_seconds(program)[1]


def scrolled(app):
    """Scrolls the grid down and back up; answers the frame gaps, the quick call's round trip, the
    processor time the web process and the thumbnails' ffmpeg took meanwhile and how long after the
    scroll the cards then in view had their pictures."""
    before = processor_use(app)
    app.execute(SCROLL)
    measured = wait_until(lambda: app.execute("return window.__scrolled;"), timeout=600, what="the scroll")
    measured["processor"] = [after - then for after, then in zip(processor_use(app), before)]
    start = time.monotonic()
    seen, pictured = app.execute(IN_VIEW)
    # Bounded: a build that makes every passed card's picture first may take minutes.
    waited = wait_until(lambda: app.execute(IN_VIEW)[1] == seen and time.monotonic() - start, timeout=300,
                        what="the pictures of the cards in view")
    return measured, (seen, pictured, waited)


def report(title, measured, in_view):
    seen, pictured, waited = in_view
    paths = measured["paths"]
    frames = measured["frames"]
    print(f"Library, {RENDERS} renders (one in {CLIP_EVERY} a clip), {title}, scrolled down and up over "
          f"{2 * SCROLL_FRAMES} frames: frame gaps {percentiles(frames)}")
    # Down, WebKit paints rows it never painted; back up, it mostly shows what it kept.
    print(f"  down: {percentiles(frames[:SCROLL_FRAMES])}; back up: {percentiles(frames[SCROLL_FRAMES:])}")
    # Load-independent beside the gaps: what the frames and the thumbnails cost the machine.
    print("  processor time meanwhile: web process %.1f s, thumbnails' ffmpeg %.1f s" % tuple(measured["processor"]))
    print(f"  paths sent half way down: "
          f"{'answered in %.0f ms' % paths if paths is not None else 'not answered by the end of the scroll'}")
    print(f"  cards in view at the end: {seen}, {pictured} with their picture at once, "
          f"all {waited:.1f} s after the scroll")


def make_every_thumbnail(app, world):
    paths = [os.path.join(world.engine_output, n) for n in os.listdir(world.engine_output) if not n.startswith(".")]
    app.execute("window.__made = false; Promise.allSettled(arguments[0].map((path) =>"
                " window.__zorvShell.invoke('thumb', {path}))).then(() => { window.__made = true; });", paths)
    wait_until(lambda: app.execute("return window.__made;"), timeout=600, what="every thumbnail")


def shown_library(app):
    click(app, '#nav a[data-page="library"]')
    all_cards_shown(app)


def main():
    world = World()
    try:
        with studio(world) as (_, app):
            fixtures(world)
            shown_library(app)
            report("thumbnails still to be made", *scrolled(app))
            make_every_thumbnail(app, world)
        # A new start over the same folder: the cost of showing the pictures alone.
        with studio(world) as (_, app):
            shown_library(app)
            report("thumbnails already made", *scrolled(app))
    finally:
        world.remove()


if __name__ == "__main__":
    sys.exit(main())
