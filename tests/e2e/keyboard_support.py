"""Key presses as the user makes them, through WebDriver's key input source (to the focused element)."""

CTRL = "\ue009"
SHIFT = "\ue008"
ALT = "\ue00a"
ENTER = "\ue007"
TAB = "\ue004"
ESCAPE = "\ue00c"
DOWN = "\ue015"


def press(app, *keys):
    """Holds every key but the last, presses the last, then lets all go: press(app, CTRL, "k") is Ctrl+K."""
    *held, last = keys
    actions = [{"type": "keyDown", "value": k} for k in held]
    actions += [{"type": "keyDown", "value": last}, {"type": "keyUp", "value": last}]
    actions += [{"type": "keyUp", "value": k} for k in reversed(held)]
    app._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})  # noqa: SLF001
    app._call("DELETE", "/actions")  # noqa: SLF001


def type_text(app, css, text):
    """Types into the element as the keyboard would, after clearing it."""
    element = app.find(css)
    app._call("POST", f"/element/{element}/clear", {})  # noqa: SLF001
    app._call("POST", f"/element/{element}/value", {"text": text})  # noqa: SLF001


def focused(app):
    """The focused element's id, else its class or tag."""
    return app.execute("const a = document.activeElement; return a ? (a.id || a.className || a.tagName) : null;")


def tab_to(app, matches, what, most=200):
    """Presses Tab until the focused element matches the selector, at most `most` times."""
    for _ in range(most):
        if app.execute("return !!(document.activeElement && document.activeElement.matches(arguments[0]));", matches):
            return
        press(app, TAB)
    raise AssertionError(f"{what} is not reached by Tab; the focus is on {focused(app)}")
