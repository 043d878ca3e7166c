"""Page actions of the Library tests: cards, the lightbox and real pointer strokes."""

import os

from frame_support import click, settle, text_of
from harness import ARTIFACTS
from webdriver import wait_until


def card_css(name):
    # In a CSS selector a backslash escapes the next letter, and names have them.
    quoted = name.replace("\\", "\\\\").replace('"', '\\"')
    return f'#grid .lib-card[aria-label="{quoted}"]'


def card_titles(app):
    return app.execute("return [...document.querySelectorAll('#grid .lib-card .lib-title')].map(t => t.title);")


def stroke(app, css, points):
    """A real pointer stroke through `points`, each a fraction (x, y) of the element's box."""
    box = app.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height];", css)
    at = lambda p: {"type": "pointerMove", "origin": "viewport", "x": round(box[0] + box[2] * p[0]),
                    "y": round(box[1] + box[3] * p[1]), "duration": 50}
    moves = [at(points[0]), {"type": "pointerDown", "button": 0}] + [at(p) for p in points[1:]]
    app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": moves + [{"type": "pointerUp", "button": 0}]}]})
    app._call("DELETE", "/actions")  # noqa: SLF001


def hover(app, css):
    """Moves the real pointer to the middle of the element."""
    app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
        "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
        "actions": [{"type": "pointerMove", "origin": {"element-6066-11e4-a52e-4f735466cecf": app.find(css)},
                     "x": 0, "y": 0, "duration": 50}]}]})
    app._call("DELETE", "/actions")  # noqa: SLF001


def lightbox_shown(app):
    return app.execute("return !document.getElementById('lightbox').hidden;")


def open_card(app, name):
    app.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'});", card_css(name))
    click(app, card_css(name))
    wait_until(lambda: lightbox_shown(app) and text_of(app, "lb-name") == name, what=f"{name} in the lightbox")


def snapshot(app, name):
    settle(app)
    app.screenshot(os.path.join(ARTIFACTS, f"{name}.png"))
