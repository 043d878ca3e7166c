"""A small W3C WebDriver client for WebKitWebDriver, over plain HTTP on 127.0.0.1 (standard library only)."""

import base64
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition, timeout=10.0, interval=0.05, what="condition"):
    """Polls `condition` until it answers something truthy, which is returned; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except Exception as e:  # noqa: BLE001 - a failing probe is retried until the deadline
            last_error = e
        time.sleep(interval)
    raise TimeoutError(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


def ended(pid):
    """Whether the process is gone or only waits to be reaped (its files, locks and names let go)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


class Driver:
    """One WebKitWebDriver process; the program it starts inherits `env`."""

    def __init__(self, env, log_path):
        self.port = free_port()
        self.log = open(log_path, "ab")
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=self.log, stderr=subprocess.STDOUT
        )
        wait_until(lambda: self.request("GET", "/status")["value"]["ready"], timeout=15, what="WebKitWebDriver")

    def request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(
            f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
            headers={"Content-Type": "application/json; charset=utf-8"},
        )
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            value = json.loads(e.read() or b"{}").get("value", {})
            raise WebDriverError(e.code, value.get("error"), value.get("message")) from None

    def programs(self):
        """Process ids of what the driver started (the program under test)."""
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                return [int(p) for p in f.read().split()]
        except OSError:
            return []

    def close(self):
        started = self.programs()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        # The driver does not take its programs with it; a test's program never outlives the test.
        for pid in started:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # Gone before the next one starts: a program still ending holds its data folder.
        for pid in started:
            wait_until(lambda: ended(pid), what=f"program {pid} to end")
        self.log.close()


# The view paints without compositing layers, and then the driver's screenshot waits for the page's
# next paint, which an idle page never makes. A mark the size of a pixel, all but clear, changes each
# frame until the picture is taken, so there is a paint to wait for.
PAINT_UNTIL_SHOT = """
const mark = document.body.appendChild(document.createElement('div'));
mark.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none';
let k = 0;
const next = () => {
  if (!mark.isConnected) return;
  mark.style.background = k++ % 2 ? 'rgba(0, 0, 0, 0.004)' : 'transparent';
  requestAnimationFrame(next);
};
requestAnimationFrame(next);
window.__zorvShotMark = mark;
"""


class Session:
    """A WebDriver session on the program's main view."""

    def __init__(self, driver, binary, args=()):
        self.driver = driver
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation", *args]},
        }}}
        self.id = driver.request("POST", "/session", caps, timeout=60)["value"]["sessionId"]

    def _call(self, method, path, body=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body)["value"]

    def execute(self, script, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """`script` ends by calling `done(value)`; `done` is the script's last argument."""
        body = "const done = arguments[arguments.length - 1];\n" + script
        return self._call("POST", "/execute/async", {"script": body, "args": list(args)})

    def find(self, css):
        value = self._call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(value.values()))

    def element_text(self, element_id):
        return self._call("GET", f"/element/{element_id}/text")

    def title(self):
        return self._call("GET", "/title")

    def window_rect(self):
        return self._call("GET", "/window/rect")

    def set_window_rect(self, **rect):
        return self._call("POST", "/window/rect", rect)

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # A page that cannot run a script now (a prompt is open) is shot as it is.
        try:
            self.execute(PAINT_UNTIL_SHOT)
        except WebDriverError:
            pass
        try:
            picture = base64.b64decode(self._call("GET", "/screenshot"))
        finally:
            try:
                self.execute("window.__zorvShotMark?.remove();")
            except WebDriverError:
                pass
        with open(path, "wb") as f:
            f.write(picture)

    def delete(self):
        try:
            self.driver.request("DELETE", f"/session/{self.id}", timeout=15)
        except (WebDriverError, OSError):
            pass  # the program may already be gone (a test closed its window)
