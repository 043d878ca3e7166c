"""Prints the accessibility tree of a running program as JSON, read from the AT-SPI registry the way
a screen reader reads it. Run with the system's python, where Debian installs pyatspi:
    /usr/bin/python3 atspi_tree.py PID
Each node is {"role", "name", "states", "children"} (a slider's also "value"); the answer is the list of the program's windows
(its own and its web process's). With --bus it only asks the session bus for the accessibility bus,
which starts it, and answers once the bus serves. With --listen PID it prints, one JSON line each, the
events a screen reader gets from the program: an element added (a live region's words) or text put
into one, and an element gaining the focus, {"event", "role", "name", "text", "at" (the monotonic clock)}, after a first line
"listening"."""

import json
import sys
import time

import pyatspi

MOST = 20000  # a guard against a tree that never ends


def node(accessible, budget):
    budget[0] -= 1
    try:
        states = accessible.getState()
        shown = [pyatspi.stateToString(s) for s in states.getStates()]
        entry = {"role": accessible.getRoleName(), "name": accessible.name or "", "states": shown, "children": []}
        if entry["role"] == "slider":
            entry["value"] = slider_value(accessible)
        if budget[0] > 0:
            for child in accessible:
                if child is not None:
                    entry["children"].append(node(child, budget))
        return entry
    except Exception as e:  # noqa: BLE001 - an element may go while it is read
        return {"role": "gone", "name": str(e), "states": [], "children": []}


def slider_value(accessible):
    """What a screen reader reads of a slider: its number within its range, and its text (the web view
    gives that as the attribute "valuetext")."""
    value = accessible.queryValue()
    attributes = dict(a.split(":", 1) for a in accessible.getAttributes() if ":" in a)
    return {"now": value.currentValue, "min": value.minimumValue, "max": value.maximumValue,
            "text": attributes.get("valuetext", "")}


def start_bus():
    from gi.repository import Gio, GLib

    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    answer = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                               GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 50000, None)
    print(answer.unpack()[0])


def listen(pid):
    def heard(event):
        try:
            source = event.source
            if source is None or not ours(source.get_process_id(), pid):
                return
            if event.type.startswith("object:state-changed:focused") and not event.detail1:
                return
            text = event.any_data if isinstance(event.any_data, str) else text_of(event.any_data)
            print(json.dumps({"event": str(event.type), "role": source.getRoleName(), "name": source.name or "",
                              "text": text, "at": time.monotonic()}), flush=True)
        except Exception:  # noqa: BLE001 - an element may go while it is read
            pass

    # Read once, as a screen reader reads the window it comes to: the web view sends events only of
    # what it has been asked about.
    windows(pid)
    pyatspi.Registry.registerEventListener(heard, "object:children-changed:add", "object:text-changed:insert",
                                           "object:state-changed:focused")
    print("listening", flush=True)
    pyatspi.Registry.start()


def text_of(accessible):
    """The text an added element holds, or "" for one without text."""
    try:
        text = accessible.queryText()
        return text.getText(0, -1)
    except Exception:  # noqa: BLE001 - no text, or gone already
        return ""


def ours(app_pid, pid):
    # The web view's content lives in a web process of its own, a child of the program.
    return app_pid == pid or parent_of(app_pid) == pid


def main():
    if sys.argv[1] == "--bus":
        start_bus()
        return
    if sys.argv[1] == "--listen":
        listen(int(sys.argv[2]))
        return
    json.dump(windows(int(sys.argv[1])), sys.stdout)


def windows(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    budget = [MOST]
    for app in desktop:
        if app is None:
            continue
        try:
            app_pid = app.get_process_id()
        except Exception:  # noqa: BLE001 - an application that left the bus
            continue
        if ours(app_pid, pid):
            found.append({"pid": app_pid, "tree": node(app, budget)})
    return found


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return -1


if __name__ == "__main__":
    main()
