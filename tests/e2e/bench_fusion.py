"""Figures for the Fusion page with 200 nodes and 150 wires (printed, never asserted): the cost of each
move of a real pointer drag of one node, and of each wheel zoom step, with the gaps between the frames
the window painted meanwhile (requestAnimationFrame times)."""

import json
import sys

from bench_support import MEASURE, measured, percentiles, pointer, studio
from frame_support import click, wait_for_studio
from webdriver import wait_until

NODES = 200
WIRES = 150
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


if __name__ == "__main__":
    sys.exit(main())
