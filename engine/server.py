"""Zorv Engine, bundled stand-in: the standalone engine's job API on 127.0.0.1 with
procedural results made by Python and ffmpeg instead of AI models.

    python3 -u server.py --output DIR [--models DIR] [--port 8191]
"""
from __future__ import annotations

import argparse
import json
import logging
import os
import re
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from generation import GENERATION_TASKS  # noqa: E402
from job_kinds import build_kinds, read_request  # noqa: E402
from job_queue import JobStore  # noqa: E402
from media import missing_tools  # noqa: E402

ENGINE_NAME = "Zorv Engine (bundled stand-in)"
STANDIN_NOTE = ("Bundled stand-in engine: procedural results made with Python and ffmpeg; "
                "no AI model is loaded")
DEFAULT_ACTIVE_MODEL = "flux3-klein"
MAX_BODY = 256 * 1024 * 1024  # references and masks arrive inline as data URLs
JOB_PATH = re.compile(r"^/v1/jobs/([0-9a-f]{32})(/cancel)?$")
LOCAL_HOSTS = ("127.0.0.1", "localhost", "[::1]")

log = logging.getLogger("zorv.engine")


def startup_error(output_dir: str) -> str:
    """Why this engine cannot take jobs, or the empty text; health reports it."""
    missing = missing_tools()
    if missing:
        return "%s not found on PATH; the stand-in engine needs it for every job" % " and ".join(missing)
    try:
        os.makedirs(output_dir, exist_ok=True)
    except OSError as exc:
        return "Cannot use the output folder %s: %s" % (output_dir, exc.strerror or exc)
    if not os.access(output_dir, os.W_OK):
        return "Cannot write into the output folder %s" % output_dir
    return ""


class Engine:
    """The state one server shares between its request threads."""

    def __init__(self, output_dir: str) -> None:
        self.jobs = JobStore(output_dir)
        self.kinds = build_kinds(output_dir)
        self.active_model = DEFAULT_ACTIVE_MODEL
        self.error = startup_error(output_dir)

    def health(self) -> dict:
        return {"state": "error" if self.error else "ready", "error": self.error,
                "active": self.active_model, "engine": ENGINE_NAME, "standin": True,
                "message": STANDIN_NOTE}


class Handler(BaseHTTPRequestHandler):
    server_version = "ZorvEngineStandIn/1"
    protocol_version = "HTTP/1.1"
    engine: Engine

    def do_GET(self) -> None:
        if not self._host_allowed():
            return
        if self.path == "/v1/health":
            self._send(200, self.engine.health())
            return
        match = JOB_PATH.match(self.path)
        if match and not match.group(2):
            self._send_status(self.engine.jobs.status(match.group(1)))
            return
        self._send(404, {"detail": "Not found"})

    def do_POST(self) -> None:
        if not self._host_allowed():
            return
        body = self._read_body()
        if body is None:
            return
        if self.path == "/v1/jobs":
            self._submit(body)
            return
        match = JOB_PATH.match(self.path)
        if match and match.group(2):
            self._send_status(self.engine.jobs.cancel(match.group(1)))
            return
        self._send(404, {"detail": "Not found"})

    def _submit(self, raw: bytes) -> None:
        engine = self.engine
        if engine.error:
            self._send(503, {"detail": engine.error})
            return
        try:
            body = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            self._send(422, {"detail": "The request body is not valid JSON"})
            return
        kind, params, detail = read_request(engine.kinds, body)
        if detail is not None:
            self._send(422, {"detail": detail})
            return
        if params["task"] in GENERATION_TASKS:
            engine.active_model = params["model"]
        job = engine.jobs.submit("%s/%s" % (params["model"], params["task"]), kind.runner, params)
        self._send(200, {"id": job.id})

    def _send_status(self, status: dict | None) -> None:
        if status is None:
            self._send(404, {"detail": "Job not found"})
        else:
            self._send(200, status)

    def _host_allowed(self) -> bool:
        # Only local clients name this server by a loopback host; anything else is a web
        # page that reached 127.0.0.1 through a rebound DNS name.
        host = (self.headers.get("Host") or "127.0.0.1").strip().lower()
        name = host.rsplit(":", 1)[0] if not host.endswith("]") else host
        if name in LOCAL_HOSTS:
            return True
        self._send(403, {"detail": "Requests must address 127.0.0.1"})
        return False

    def _read_body(self) -> bytes | None:
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            length = -1
        if length < 0 or length > MAX_BODY:
            self._send(413 if length > MAX_BODY else 400, {"detail": "Bad or too large request body"})
            self.close_connection = True
            return None
        return self.rfile.read(length) if length else b""

    def _send(self, status: int, record: dict) -> None:
        data = json.dumps(record).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, format: str, *args) -> None:
        # job polling comes several times a second; only refusals are worth a log line
        if len(args) >= 2 and str(args[1]).isdigit() and int(args[1]) >= 400:
            log.info("%s %s", self.address_string(), format % args)


def parse_args(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=ENGINE_NAME)
    parser.add_argument("--output", required=True, help="folder the results are written into")
    parser.add_argument("--models", default=None, help="models folder (the stand-in loads no model)")
    parser.add_argument("--port", type=int, default=8191, help="port on 127.0.0.1 (default 8191)")
    return parser.parse_args(argv)


def make_server(args: argparse.Namespace) -> ThreadingHTTPServer:
    output_dir = os.path.abspath(args.output)
    engine = Engine(output_dir)
    handler = type("EngineHandler", (Handler,), {"engine": engine})
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.daemon_threads = True
    log.info("%s listening on 127.0.0.1:%d", ENGINE_NAME, server.server_address[1])
    log.info("%s", STANDIN_NOTE)
    log.info("output folder: %s", output_dir)
    log.info("models folder: %s (not used by the stand-in)", args.models or "none given")
    extra = os.environ.get("ZORV_EXTRA_MODELS")
    if extra:
        log.info("extra models folder: %s (not used by the stand-in)", extra)
    if engine.error:
        log.error("%s", engine.error)
    return server


def main(argv: list[str]) -> int:
    logging.basicConfig(level=logging.INFO, stream=sys.stdout,
                        format="%(asctime)s zorv-engine %(levelname)s %(message)s")
    args = parse_args(argv)
    try:
        server = make_server(args)
    except OSError as exc:
        log.error("cannot listen on 127.0.0.1:%d: %s", args.port, exc)
        return 1
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
