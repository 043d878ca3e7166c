"""Prints the accessibility tree of a running program as JSON, read from the AT-SPI registry the way
a screen reader reads it. Run with the system's python, where Debian installs pyatspi:
    /usr/bin/python3 atspi_tree.py PID
Each node is {"role", "name", "states", "children"}; the answer is the list of the program's windows
(its own and its web process's). With --bus it only asks the session bus for the accessibility bus,
which starts it, and answers once the bus serves."""

import json
import sys

import pyatspi

MOST = 20000  # a guard against a tree that never ends


def node(accessible, budget):
    budget[0] -= 1
    try:
        states = accessible.getState()
        shown = [pyatspi.stateToString(s) for s in states.getStates()]
        entry = {"role": accessible.getRoleName(), "name": accessible.name or "", "states": shown, "children": []}
        if budget[0] > 0:
            for child in accessible:
                if child is not None:
                    entry["children"].append(node(child, budget))
        return entry
    except Exception as e:  # noqa: BLE001 - an element may go while it is read
        return {"role": "gone", "name": str(e), "states": [], "children": []}


def start_bus():
    from gi.repository import Gio, GLib

    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    answer = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                               GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 50000, None)
    print(answer.unpack()[0])


def main():
    if sys.argv[1] == "--bus":
        start_bus()
        return
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    windows = []
    budget = [MOST]
    for app in desktop:
        if app is None:
            continue
        try:
            app_pid = app.get_process_id()
        except Exception:  # noqa: BLE001 - an application that left the bus
            continue
        # The web view's content lives in a web process of its own, a child of the program.
        if app_pid == pid or parent_of(app_pid) == pid:
            windows.append({"pid": app_pid, "tree": node(app, budget)})
    json.dump(windows, sys.stdout)


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return -1


if __name__ == "__main__":
    main()
