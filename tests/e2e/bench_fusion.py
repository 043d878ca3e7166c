"""Figures for the Fusion page with 200 nodes and 150 wires (printed, never asserted): the cost of each
move of a real pointer drag of one node, of each wheel zoom step and of each move of a pan, with the
gaps between the frames the window painted meanwhile (requestAnimationFrame times); then the pan of a
graph as large as the page holds (BENCH_FUSION_NODES nodes, the page's limit unless given): Merge nodes
laid apart and each fed from the two before it, zoomed out as far as the page goes, so the view is as
full as nodes kept apart can make it."""

import json
import os
import sys

from bench_support import MEASURE, measured, percentiles, pointer, studio
from frame_support import click, wait_for_studio
from webdriver import wait_until

NODES = 200
WIRES = 150
# As many nodes as the page holds (MAX_STORED_NODES in the Fusion page's graph store).
LARGEST = int(os.environ.get("BENCH_FUSION_NODES", "500"))
COLUMNS = 20
MOVES = 60
ZOOMS = 40


def graph():
    nodes = [{"id": f"n{i}", "type": "blur", "x": 260 * (i % COLUMNS), "y": 220 * (i // COLUMNS),
              "params": {"amount": 4}} for i in range(NODES)]
    # Each node feeds the next one in its row, so no wire makes a loop and every input takes one wire.
    pairs = [(i, i + 1) for i in range(NODES - 1) if (i + 1) % COLUMNS != 0][:WIRES]
    wires = [{"from": f"n{a}", "fromPort": "out", "to": f"n{b}", "toPort": "in"} for a, b in pairs]
    return {"nodes": nodes, "wires": wires}


def drag(app):
    # The page's own listener on the view runs between these two: the time between is the move's cost.
    app.execute(MEASURE + """
        const view = document.getElementById('fu-view');
        window.addEventListener('pointermove', () => { b.t = performance.now(); }, true);
        view.addEventListener('pointermove', () => { if (b.on) b.costs.push(performance.now() - b.t); });""")
    x, y = app.execute("const r = document.querySelector('.fu-node[data-id=\"n21\"] .fu-title').getBoundingClientRect();"
                       "return [Math.round(r.left + 4), Math.round(r.top + r.height / 2)];")
    pointer(app, x, y, [(5 * k, 2 * k) for k in range(1, MOVES + 1)])
    return measured(app)


def pan(app):
    """A real pointer drag from the first point of the view's background left of its middle, down and right."""
    x, y = app.execute("""
        const view = document.getElementById('fu-view'), r = view.getBoundingClientRect();
        const background = (e) => e === view || e.classList.contains('fu-world') || ['fu-nodes', 'fu-wires'].includes(e.id);
        for (let y = Math.round(r.top + r.height / 2); y < r.bottom - 4; y += 3)
          for (let x = Math.round(r.left + 8); x < r.left + r.width / 2; x += 3)
            if (background(document.elementFromPoint(x, y))) return [x, y];
        throw new Error('no background in view');""")
    app.execute(MEASURE + """
        const view = document.getElementById('fu-view');
        window.addEventListener('pointermove', () => { b.t = performance.now(); }, true);
        view.addEventListener('pointermove', () => { if (b.on) b.costs.push(performance.now() - b.t); });""")
    pointer(app, x, y, [(3 * k, 2 * k) for k in range(1, MOVES + 1)])
    return measured(app)


def merged(count):
    """Merge nodes in rows wider than the zoomed-out view, each fed from the two nodes before it."""
    columns = 40
    nodes = [{"id": f"n{i}", "type": "merge", "x": 260 * (i % columns), "y": 220 * (i // columns),
              "params": {"amount": 1}} for i in range(count)]
    wires = [{"from": f"n{i - back}", "fromPort": "out", "to": f"n{i}", "toPort": port}
             for i in range(count) for back, port in ((1, "a"), (2, "b")) if i >= back]
    return {"nodes": nodes, "wires": wires}


def zoom_out(app):
    """Wheel steps down at the view's top-left corner until the zoom stops at its smallest."""
    app.execute("""
        const view = document.getElementById('fu-view'), r = view.getBoundingClientRect();
        for (let i = 0; i < 20; i++) view.dispatchEvent(new WheelEvent('wheel', {deltaY: 100, bubbles: true,
          cancelable: true, clientX: r.left + 1, clientY: r.top + 1}));""")


def show(app, stored):
    app.execute("localStorage.setItem('zorv.fusion.graph', arguments[0]); location.reload();", json.dumps(stored))
    wait_until(lambda: app.execute("return document.readyState === 'complete';"), what="the reload")
    wait_for_studio(app)
    click(app, '#nav a[data-page="fusion"]')
    count = len(stored["wires"])
    wait_until(lambda: app.execute(f"return document.querySelectorAll('#fu-wires .fu-wire').length === {count};"),
               timeout=60, what="the wires drawn")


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
    with studio() as (_, app):
        show(app, graph())
        costs, frames = drag(app)
        print(f"Fusion, {NODES} nodes and {WIRES} wires: drag, {len(costs)} moves: per move {percentiles(costs)}; "
              f"frame gaps {percentiles(frames)}")
        costs, frames = zoom(app)
        print(f"Fusion, {NODES} nodes and {WIRES} wires: wheel zoom, {len(costs)} steps: per step {percentiles(costs)}; "
              f"frame gaps {percentiles(frames)}")
        costs, frames = pan(app)
        print(f"Fusion, {NODES} nodes and {WIRES} wires: pan, {len(costs)} moves: per move {percentiles(costs)}; "
              f"frame gaps {percentiles(frames)}")
        largest = merged(LARGEST)
        show(app, largest)
        zoom_out(app)
        costs, frames = pan(app)
        print(f"Fusion, {LARGEST} nodes and {len(largest['wires'])} wires, zoomed out: pan, {len(costs)} moves: "
              f"per move {percentiles(costs)}; frame gaps {percentiles(frames)}")


if __name__ == "__main__":
    sys.exit(main())
