"""Starts the stand-in engine on a free port with a temp output folder, and talks to it."""
from __future__ import annotations

import base64
import json
import os
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = os.path.join(REPO, "engine", "server.py")
FINAL_STATES = ("done", "error", "cancelled")


def free_port() -> int:
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def wait_for(condition, timeout: float = 20.0, what: str = "condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


class EngineProcess:
    def __init__(self, env: dict | None = None, output: str | None = None, work: str | None = None) -> None:
        self.folder = tempfile.mkdtemp(prefix="zorv-engine-test-")
        self.output = output or os.path.join(self.folder, "output")
        self.log_path = os.path.join(self.folder, "native-engine.log")
        self.port = free_port()
        self.secret = secrets.token_hex(16)
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(
                [sys.executable, "-u", SERVER, "--models", os.path.join(self.folder, "models"),
                 "--output", self.output, "--port", str(self.port), *(["--work", work] if work else [])],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                env=dict(os.environ, ZORV_ENGINE_SECRET=self.secret, **(env or {})), cwd=REPO)
        wait_for(self._answers, 15, "the engine to answer")

    def _answers(self) -> bool:
        if self.proc.poll() is not None:
            raise AssertionError("engine exited: " + self.log())
        try:
            return self.get("/v1/health")[0] == 200
        except OSError:
            return False

    def log(self) -> str:
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def stop(self) -> None:
        self.proc.terminate()
        self.proc.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def request(self, method: str, path: str, data: bytes | None = None,
                headers: dict | None = None) -> tuple[int, object]:
        sent = {"Content-Type": "application/json", "Authorization": "Bearer " + self.secret}
        sent.update(headers or {})
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                     headers={name: value for name, value in sent.items() if value is not None})
        try:
            with urllib.request.urlopen(req, timeout=30) as reply:
                return reply.status, json.loads(reply.read())
        except urllib.error.HTTPError as err:
            return err.code, json.loads(err.read())

    def get(self, path: str) -> tuple[int, object]:
        return self.request("GET", path)

    def post(self, path: str, record: object) -> tuple[int, object]:
        return self.request("POST", path, json.dumps(record).encode("utf-8"))

    def submit(self, record: dict) -> str:
        status, reply = self.post("/v1/jobs", record)
        if status != 200:
            raise AssertionError("refused %s: %s %s" % (record.get("task"), status, reply))
        return reply["id"]

    def finish(self, job_id: str, timeout: float = 30.0) -> dict:
        def final():
            status, record = self.get("/v1/jobs/" + job_id)
            assert status == 200, (status, record)
            return record if record["state"] in FINAL_STATES else None
        return wait_for(final, timeout, "job " + job_id)

    def run(self, record: dict) -> dict:
        """Run a job that must succeed; answers its final status record."""
        result = self.finish(self.submit(record))
        if result["state"] != "done":
            raise AssertionError("%s ended %s: %s" % (record.get("task"), result["state"], result.get("message")))
        return result

    def path(self, name: str) -> str:
        return os.path.join(self.output, name)


def data_url(path: str, mime: str = "image/png") -> str:
    with open(path, "rb") as source:
        return "data:%s;base64,%s" % (mime, base64.b64encode(source.read()).decode("ascii"))


def png_header(path: str) -> tuple[int, int, int]:
    """Width, height and colour type from a PNG's header."""
    with open(path, "rb") as png:
        head = png.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG: " + path
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"), head[25]


def probe(path: str) -> dict:
    out = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams",
                          "-show_format", "-count_frames", path], capture_output=True, check=True)
    return json.loads(out.stdout)


def stream(info: dict, kind: str) -> dict | None:
    return next((s for s in info["streams"] if s["codec_type"] == kind), None)


def raw_rgb(path: str) -> bytes:
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout


def ffmpeg(*args: str) -> None:
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + list(args), check=True, capture_output=True)
