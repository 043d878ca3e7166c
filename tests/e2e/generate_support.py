"""Page actions of the Generate page tests: choosing in lists, typing, dropping files, painting."""

from frame_support import click
from webdriver import wait_until


def choose(app, select_id, value):
    """Picks a list entry the way the user's choice arrives: the value, then one change event."""
    app.execute("const s = document.getElementById(arguments[0]); s.value = arguments[1];"
                "s.dispatchEvent(new Event('change', {bubbles: true}));", select_id, value)


def type_into(app, element_id, text, event="input"):
    app.execute("const e = document.getElementById(arguments[0]); e.focus(); e.value = arguments[1];"
                "e.dispatchEvent(new Event(arguments[2], {bubbles: true}));", element_id, text, event)


# A picture made in the page (a PNG of the given size) or a file of given bytes, dropped on an element.
DROP = """
const [css, name, type, w, h, bytes] = arguments;
const target = document.querySelector(css);
const send = (file) => {
  const dt = new DataTransfer();
  dt.items.add(file);
  for (const kind of ['dragover', 'drop']) {
    target.dispatchEvent(new DragEvent(kind, {dataTransfer: dt, bubbles: true, cancelable: true}));
  }
  done(true);
};
if (bytes) {
  send(new File([new Uint8Array(bytes)], name, {type}));
} else if (type === 'image/png') {
  const c = document.createElement('canvas');
  c.width = w; c.height = h;
  const g = c.getContext('2d');
  g.fillStyle = '#3a7bd5'; g.fillRect(0, 0, w, h);
  g.fillStyle = '#d6b77c'; g.fillRect(w / 4, h / 4, w / 2, h / 2);
  c.toBlob((b) => send(new File([b], name, {type})), 'image/png');
} else {
  send(new File([new Uint8Array([0, 0, 0, 24, 102, 116, 121, 112])], name, {type}));
}
"""


def drop_file(app, css, name, kind, size=(640, 360), data=None):
    """Drops a PNG of `size` drawn in the page, or the file of `data`'s bytes when given."""
    app.execute_async(DROP, css, name, kind, size[0], size[1], list(data) if data is not None else None)


# Three presses and moves along a line on the paint layer, as a pointer would send them.
PAINT = """
const c = document.getElementById('mask-paint');
const r = c.getBoundingClientRect();
const at = (f) => ({clientX: r.left + r.width * f, clientY: r.top + r.height / 2, pointerId: 1, bubbles: true});
c.dispatchEvent(new PointerEvent('pointerdown', at(0.3)));
for (const f of [0.35, 0.4, 0.45, 0.5]) c.dispatchEvent(new PointerEvent('pointermove', at(f)));
c.dispatchEvent(new PointerEvent('pointercancel', at(0.5)));
c.dispatchEvent(new PointerEvent('pointermove', at(0.9)));
"""


def paint_stroke(app):
    app.execute(PAINT)


def mode_buttons(app):
    return app.execute("return [...document.querySelectorAll('#mode-bar button')].map(b => "
                       "[b.dataset.kind, b.querySelector('.mode-count').textContent, b.disabled, b.classList.contains('on')]);")


def shown(app, element_id):
    return app.execute("const e = document.getElementById(arguments[0]); return !!e && e.offsetParent !== null;",
                       element_id)


def open_generate(app):
    click(app, '#nav a[data-page="generate"]')
    wait_until(lambda: shown(app, "prompt"), what="the Generate page")
