"""Zorv Engine, bundled stand-in: the standalone engine's job API on 127.0.0.1 with
procedural results made by Python and ffmpeg instead of AI models.

    ZORV_ENGINE_SECRET=... python3 -u server.py --output DIR [--work DIR] [--models DIR] [--port 8191]

Only the program that started it may use it: every request carries the secret it was given in its
environment, as "Authorization: Bearer <secret>".
"""
from __future__ import annotations

import argparse
import hmac
import json
import logging
import os
import re
import shutil
import sys
import tempfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from generation import GENERATION_TASKS  # noqa: E402
from job_kinds import build_kinds, read_request  # noqa: E402
from job_queue import JobStore, JobTaken, fresh_work_dir  # noqa: E402
from media import missing_tools  # noqa: E402
from source_file import SourceRefused  # noqa: E402

ENGINE_NAME = "Zorv Engine (bundled stand-in)"
STANDIN_NOTE = ("Bundled stand-in engine: procedural results made with Python and ffmpeg; "
                "no AI model is loaded")
DEFAULT_ACTIVE_MODEL = "flux3-klein"
MAX_BODY = 256 * 1024 * 1024  # references and masks arrive inline as data URLs
JOB_ID = re.compile(r"^[0-9a-f]{32}$")
JOB_PATH = re.compile(r"^/v1/jobs/([0-9a-f]{32})(/cancel)?$")
LOCAL_HOSTS = ("127.0.0.1", "localhost", "[::1]")
SECRET_VARIABLE = "ZORV_ENGINE_SECRET"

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


# A refusal's kind, from the studio's list of failure kinds, so the page decides by it and not by its words.
REFUSAL_KINDS = {400: "invalid_input", 403: "refused", 404: "not_found", 409: "already_exists", 413: "too_large",
                 415: "unsupported", 422: "invalid_input", 503: "busy"}

class Engine:
    """The state one server shares between its request threads."""

    def __init__(self, output_dir: str, work_dir: str, secret: str) -> None:
        self.authorization = ("Bearer " + secret).encode("utf-8")
        self.jobs = JobStore(output_dir, work_dir)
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
        if not self._caller_allowed():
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
        if not self._caller_allowed():
            return
        if not self._json_body_declared():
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
        job_id = body.pop("id", None) if isinstance(body, dict) else None
        if job_id is not None and not (isinstance(job_id, str) and JOB_ID.match(job_id)):
            self._send(422, {"detail": "The job id must be 32 lower-case hexadecimal digits"})
            return
        try:
            kind, params, detail = read_request(engine.kinds, body)
        except SourceRefused as exc:
            self._send(400, {"detail": str(exc)})
            return
        if detail is not None:
            self._send(422, {"detail": detail})
            return
        if params["task"] in GENERATION_TASKS:
            engine.active_model = params["model"]
        try:
            job = engine.jobs.submit("%s/%s" % (params["model"], params["task"]), kind.runner, params, job_id)
        except JobTaken:
            self._send(409, {"detail": "A job with this id was submitted already"})
            return
        self._send(200, {"id": job.id})

    def _send_status(self, status: dict | None) -> None:
        if status is None:
            self._send(404, {"detail": "Job not found"})
        else:
            self._send(200, status)

    def _caller_allowed(self) -> bool:
        # Only local clients name this server by a loopback host; anything else is a web
        # page that reached 127.0.0.1 through a rebound DNS name.
        host = (self.headers.get("Host") or "127.0.0.1").strip().lower()
        name = host.rsplit(":", 1)[0] if not host.endswith("]") else host
        if name not in LOCAL_HOSTS:
            return self._refuse(403, "Requests must address 127.0.0.1")
        # A browser names the page that sent a request; the studio's own requests name none.
        if self.headers.get("Origin") is not None:
            return self._refuse(403, "Requests from web pages are not accepted")
        given = (self.headers.get("Authorization") or "").encode("utf-8", "replace")
        if not hmac.compare_digest(given, self.engine.authorization):
            return self._refuse(403, "Only the studio that started this engine may use it")
        return True

    def _json_body_declared(self) -> bool:
        # A form or text/plain post needs no preflight from a web page; JSON does.
        kind = (self.headers.get("Content-Type") or "").split(";", 1)[0].strip().lower()
        if kind == "application/json":
            return True
        return self._refuse(415, "The request body must be sent as application/json")

    def _refuse(self, status: int, detail: str) -> bool:
        self._send(status, {"detail": detail})
        self.close_connection = True  # the unread body, if any, must not be taken for a request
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
        if status >= 400 and "kind" not in record:
            record = {**record, "kind": REFUSAL_KINDS.get(status, "other")}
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
    parser.add_argument("--work", default=None,
                        help="folder of this start's job folders, emptied when it starts (default: a new temporary one)")
    parser.add_argument("--models", default=None, help="models folder (the stand-in loads no model)")
    parser.add_argument("--port", type=int, default=8191, help="port on 127.0.0.1 (default 8191)")
    return parser.parse_args(argv)


def take_secret() -> str:
    """The secret from the environment, removed from it so the tools the engine runs do not see it."""
    return os.environ.pop(SECRET_VARIABLE, "")


def make_server(args: argparse.Namespace, secret: str, work_dir: str) -> ThreadingHTTPServer:
    output_dir = os.path.abspath(args.output)
    engine = Engine(output_dir, work_dir, secret)
    handler = type("EngineHandler", (Handler,), {"engine": engine})
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.daemon_threads = True
    log.info("%s listening on 127.0.0.1:%d", ENGINE_NAME, server.server_address[1])
    log.info("%s", STANDIN_NOTE)
    log.info("output folder: %s", output_dir)
    log.info("work folder: %s", work_dir)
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
    secret = take_secret()
    if not secret:
        log.error("%s is not set: the engine takes requests only from the program that starts it", SECRET_VARIABLE)
        return 2
    # Without a folder of its own start given, one made for this run goes with it.
    work_dir = fresh_work_dir(os.path.abspath(args.work)) if args.work else tempfile.mkdtemp(prefix="zorv-engine-")
    try:
        return serve(args, secret, work_dir)
    finally:
        if not args.work:
            shutil.rmtree(work_dir, ignore_errors=True)


def serve(args: argparse.Namespace, secret: str, work_dir: str) -> int:
    try:
        server = make_server(args, secret, work_dir)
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
