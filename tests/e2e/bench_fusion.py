"""Figures for the Fusion page with 200 nodes and 150 wires (printed, never asserted): the cost of each
move of a real pointer drag of one node, and of each wheel zoom step, with the gaps between the frames
the window painted meanwhile (requestAnimationFrame times)."""

import json
import os
import sys

from frame_support import click, wait_for_studio
from harness import BINARY, World
from webdriver import Driver, Session, wait_until

NODES = 200
WIRES = 150
COLUMNS = 20
MOVES = 60
ZOOMS = 40

# Per frame and per handled event, in the page; `on` stops the frame loop.
MEASURE = """
const b = window.__bench = {on: true, frames: [], costs: []};
let last = performance.now();
const tick = (t) => { b.frames.push(t - last); last = t; if (b.on) requestAnimationFrame(tick); };
requestAnimationFrame(tick);
"""


def graph():
    nodes = [{"id": f"n{i}", "type": "blur", "x": 260 * (i % COLUMNS), "y": 220 * (i // COLUMNS),
              "params": {"amount": 4}} for i in range(NODES)]
    # Each node feeds the next one in its row, so no wire makes a loop and every input takes one wire.
    pairs = [(i, i + 1) for i in range(NODES - 1) if (i + 1) % COLUMNS != 0][:WIRES]
    wires = [{"from": f"n{a}", "fromPort": "out", "to": f"n{b}", "toPort": "in"} for a, b in pairs]
    return {"nodes": nodes, "wires": wires}


def percentiles(values):
    ordered = sorted(values)
    at = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]  # noqa: E731
    return f"p50 {at(0.5):.1f} ms, p95 {at(0.95):.1f} ms, max {ordered[-1]:.1f} ms"


def measured(app):
    app.execute("window.__bench.on = false;")
    b = app.execute("return window.__bench;")
    return b["costs"], b["frames"][1:]


def drag(app):
    app.execute(MEASURE + """
        const view = document.getElementById('fu-view');
        window.addEventListener('pointermove', () => { b.t = performance.now(); }, true);
        view.addEventListener('pointermove', () => { if (b.on) b.costs.push(performance.now() - b.t); });""")
    x, y = app.execute("const r = document.querySelector('.fu-node[data-id=\"n21\"] .fu-title').getBoundingClientRect();"
                       "return [Math.round(r.left + 4), Math.round(r.top + r.height / 2)];")
    steps = [{"type": "pointerMove", "origin": "viewport", "x": x + 5 * k, "y": y + 2 * k, "duration": 16}
             for k in range(1, MOVES + 1)]
    app._call("POST", "/actions", {"actions": [{  # noqa: SLF001 - the harness has no pointer actions
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
            {"type": "pointerDown", "button": 0}, *steps, {"type": "pointerUp", "button": 0}]}]})
    app._call("DELETE", "/actions")  # noqa: SLF001
    return measured(app)


def zoom(app):
    return app.execute_async(MEASURE + f"""
        const view = document.getElementById('fu-view'), r = view.getBoundingClientRect();
        let step = 0;
        const wheel = () => {{
          const t = performance.now();
          view.dispatchEvent(new WheelEvent('wheel', {{deltaY: step % 20 < 10 ? -100 : 100, bubbles: true,
            cancelable: true, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2}}));
          b.costs.push(performance.now() - t);
          if (++step < {ZOOMS}) requestAnimationFrame(wheel);
          else requestAnimationFrame(() => {{ b.on = false; done([b.costs, b.frames.slice(1)]); }});
        }};
        requestAnimationFrame(wheel);""")


def main():
    world = World()
    driver = Driver(world.env(), os.path.join(world.root, "driver.log"))
    try:
        app = Session(driver, BINARY)
        wait_for_studio(app)
        app.execute("localStorage.setItem('zorv.fusion.graph', arguments[0]); location.reload();", json.dumps(graph()))
        wait_until(lambda: app.execute("return document.readyState === 'complete';"), what="the reload")
        wait_for_studio(app)
        click(app, '#nav a[data-page="fusion"]')
        wait_until(lambda: app.execute(f"return document.querySelectorAll('#fu-wires .fu-wire').length === {WIRES};"),
                   timeout=30, what="the wires drawn")
        costs, frames = drag(app)
        print(f"Fusion, {NODES} nodes and {WIRES} wires: drag, {len(costs)} moves: per move {percentiles(costs)}; "
              f"frame gaps {percentiles(frames)}")
        costs, frames = zoom(app)
        print(f"Fusion, {NODES} nodes and {WIRES} wires: wheel zoom, {len(costs)} steps: per step {percentiles(costs)}; "
              f"frame gaps {percentiles(frames)}")
        app.delete()
    finally:
        driver.close()
        world.remove()


if __name__ == "__main__":
    sys.exit(main())
