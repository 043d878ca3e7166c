"""What the page benchmarks share: a studio in a fresh world, real pointer drags, and the frame-gap
figures read from requestAnimationFrame times in the page."""

import contextlib
import os

from frame_support import wait_for_studio
from harness import BINARY, World
from webdriver import Driver, Session

# Records the gap before each frame the page paints in window.__bench.frames until `on` is cleared.
MEASURE = """
const b = window.__bench = {on: true, frames: [], costs: []};
let last = performance.now();
const tick = (t) => { b.frames.push(t - last); last = t; if (b.on) requestAnimationFrame(tick); };
requestAnimationFrame(tick);
"""


@contextlib.contextmanager
def studio(world=None):
    """The program started up to its shown studio on `world`, kept afterwards, or on a fresh world removed
    afterwards; yields (world, session)."""
    fresh = world is None
    world = World() if fresh else world
    driver = Driver(world.env(), os.path.join(world.root, "driver.log"))
    try:
        app = Session(driver, BINARY)
        wait_for_studio(app)
        yield world, app
        app.delete()
    finally:
        driver.close()
        if fresh:
            world.remove()


def percentiles(values):
    ordered = sorted(values)
    at = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]  # noqa: E731
    return f"p50 {at(0.5):.1f} ms, p95 {at(0.95):.1f} ms, max {ordered[-1]:.1f} ms"


def measured(app):
    """Stops the frame loop; answers the costs the page recorded and the frame gaps (the first left out)."""
    app.execute("window.__bench.on = false;")
    b = app.execute("return window.__bench;")
    return b["costs"], b["frames"][1:]


def pointer(app, x, y, moves):
    """A real pointer press at (x, y), moved by each (dx, dy) in turn a frame apart, then let go."""
    steps = [{"type": "pointerMove", "origin": "viewport", "x": x + dx, "y": y + dy, "duration": 16} for dx, dy in moves]
    app._call("POST", "/actions", {"actions": [{  # noqa: SLF001 - the harness has no pointer actions
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
            {"type": "pointerDown", "button": 0}, *steps, {"type": "pointerUp", "button": 0}]}]})
    app._call("DELETE", "/actions")  # noqa: SLF001
