"""What the interface tests share: clicks, page state reads and the application log of the world."""

import os

from webdriver import wait_until


def click(app, css):
    """A real WebDriver click on the first element that matches `css`."""
    element = app.find(css)
    app._call("POST", f"/element/{element}/click", {})  # noqa: SLF001 - the harness has no click yet


def text_of(app, element_id):
    return app.execute("const e = document.getElementById(arguments[0]); return e ? e.textContent : null;", element_id)


def studio_shown(app):
    """Shown and drawn whole: the studio arrives a region a frame after the start screen."""
    return app.execute("const a = document.getElementById('app');"
                       " return !a.hidden && !a.dataset.arriving && document.getElementById('splash').hidden;")


def wait_for_studio(app, timeout=30):
    wait_until(lambda: studio_shown(app), timeout=timeout, what="the studio")


def app_log(world):
    path = os.path.join(world.home, "logs", "zorv-ai.log")
    try:
        with open(path, encoding="utf-8") as f:
            return [line.split(" ", 1)[1].rstrip("\n") for line in f if " " in line]
    except FileNotFoundError:
        return []


def wait_for_log_line(world, predicate, what, timeout=10):
    return wait_until(lambda: next((l for l in app_log(world) if predicate(l)), None), timeout=timeout, what=what)


def files_holding(folder, *needles):
    """Files under `folder` that hold any of the texts, as UTF-8 or as UTF-16 (WebKit's local storage)."""
    patterns = [n.encode() for n in needles] + [n.encode("utf-16-le") for n in needles]
    found = []
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if any(p in data for p in patterns):
                found.append(path)
    return found


def settle(app):
    """Waits until no transition runs and two frames are painted, so a screenshot shows the final look."""
    # WebKit can keep a hovered element's finished transitions in the list; only running ones count.
    wait_until(lambda: app.execute("return document.getAnimations().every(a => a.playState === 'finished');"),
               what="transitions to end")
    app.execute_async("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
