"""The program as a screen reader has it: the accessibility bus, the tree read through AT-SPI and the
events heard by atspi_tree.py --listen."""

import json
import os
import queue
import subprocess
import threading

from webdriver import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's python, where python3-pyatspi lives; the tests may run on another one.
SYSTEM_PYTHON = "/usr/bin/python3"


def reader_available():
    probe = subprocess.run([SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True)
    return probe.returncode == 0


def start_accessibility_bus():
    """Asks the session bus for the accessibility bus, which starts it; answers once it serves. A
    program started after this joins it, as it would on a desktop with a screen reader on."""
    subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), "--bus"], check=True, timeout=60)


def flatten(node, path=()):
    yield node, path
    for child in node["children"]:
        yield from flatten(child, (*path, node))


def tree(pid):
    """Every node of the program's windows as a screen reader reads them, each with the nodes above it."""
    out = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), str(pid)], capture_output=True, text=True,
                         timeout=240, check=True)
    return [entry for w in json.loads(out.stdout) for entry in flatten(w["tree"])]


class Reader:
    """The events a screen reader gets from the program, heard by atspi_tree.py --listen."""

    def __init__(self, pid):
        self.process = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), "--listen", str(pid)],
                                        stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        first = self.process.stdout.readline()
        if first.strip() != "listening":
            raise RuntimeError(f"the listener did not start: {first!r}")
        threading.Thread(target=self.read, daemon=True).start()
        self.heard = []

    def read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def hears(self, predicate, what, timeout=20):
        """Waits for an event that matches and answers it; it is used up, so words said again must be heard again."""
        def found():
            while not self.lines.empty():
                self.heard.append(self.lines.get())
            at = next((i for i, e in enumerate(self.heard) if predicate(e)), None)
            if at is None:
                return None
            return self.heard.pop(at)

        try:
            return wait_until(found, timeout=timeout, what=what)
        except TimeoutError as e:
            raise TimeoutError(f"{e}; heard {self.heard[-12:]}") from None

    def forget(self):
        """What was heard until now no longer counts."""
        while not self.lines.empty():
            self.lines.get()
        self.heard = []

    def stop(self):
        self.process.kill()
        self.process.wait()
