"""Drives build/zorv-invoke in its line mode: one backend process, calls answered in order, events kept."""
from __future__ import annotations

import json
import subprocess
import threading
import time
from typing import Any, Callable


class CallFailed(Exception):
    pass


class ZorvInvoke:
    def __init__(self, binary: str, env: dict | None = None) -> None:
        self.proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     bufsize=1, env=env)
        self.events: list[tuple[float, str, Any]] = []
        self._answers: list[str] = []
        self._cv = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self) -> None:
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            with self._cv:
                if line.startswith("EVENT "):
                    _, name, payload = line.split(" ", 2)
                    self.events.append((time.monotonic(), name, json.loads(payload)))
                else:
                    self._answers.append(line)
                self._cv.notify_all()
        with self._cv:
            self._answers.append("ERR zorv-invoke ended")
            self._cv.notify_all()

    def call(self, name: str, args: dict | None = None) -> Any:
        with self._cv:
            seen = len(self._answers)
        self.proc.stdin.write("%s %s\n" % (name, json.dumps(args or {})))
        self.proc.stdin.flush()
        with self._cv:
            self._cv.wait_for(lambda: len(self._answers) > seen)
            line = self._answers[seen]
        if line.startswith("OK "):
            return json.loads(line[3:])
        raise CallFailed("%s: %s" % (name, line[4:]))

    def wait_event(self, predicate: Callable[[str, Any], bool], limit: float, start: int = 0) -> int:
        """Index of the first event from `start` on that matches, waiting at most `limit` seconds."""
        deadline = time.monotonic() + limit
        with self._cv:
            while True:
                for i in range(start, len(self.events)):
                    if predicate(self.events[i][1], self.events[i][2]):
                        return i
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no matching event")
                self._cv.wait(left)

    def close(self) -> int:
        self.proc.stdin.close()
        return self.proc.wait(timeout=60)


def poll(fn: Callable[[], Any], limit: float, what: str, pause: float = 0.25) -> Any:
    """Calls fn until it answers something other than None, at most `limit` seconds."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = fn()
        if value is not None:
            return value
        time.sleep(pause)
    raise TimeoutError("timed out waiting for " + what)
