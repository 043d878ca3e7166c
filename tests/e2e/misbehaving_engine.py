"""The bundled engine behind a proxy that spoils one answer: started by the program in the engine's place
(same arguments), it runs engine/server.py on the next port and forwards every request to it unchanged.

While the file named by ZORV_TEST_ENGINE_HOLD exists, the engine's health says it is still loading.

The rule comes from the JSON file named by ZORV_TEST_ENGINE_RULE, read at each request:
  {"when": "running" | "done", "answer": MODE, "files": [...]}
The first answer to GET /v1/jobs/<id> whose job is in state `when` is spoiled by MODE, once; the rule file
is then renamed with ".used" added, which the test waits for. With `when` "submit", the next job posted
is forwarded at once and its answer held for the rule's "seconds" (MODE "hold"), or with "until": "cancel"
only until a cancel of that job has passed to the engine, "seconds" then being at most. MODEs:
  files     the record with its "files" replaced by the rule's
  html      a proxy's error page, as HTML
  cut       the first half of the record
  null      the JSON null
  state     the record with a state no engine has
  large     a record of 2 MiB
  error500  a 500 whose JSON holds the engine's reason
  redirect  a 302 to another path
  trickle   the record, one byte a second
"""

import argparse
import http.client
import json
import os
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "server.py")
RULE = os.environ.get("ZORV_TEST_ENGINE_RULE", "")
HOLD = os.environ.get("ZORV_TEST_ENGINE_HOLD", "")
REASON = "The model ran out of video memory."
rule_lock = threading.Lock()
cancels_passed = threading.Condition()
cancelled_jobs = set()


def take_rule(state):
    """The rule when it applies to a job in `state`; taking it uses it up."""
    with rule_lock:
        try:
            with open(RULE, encoding="utf-8") as f:
                rule = json.load(f)
        except (OSError, ValueError):
            return None
        if rule.get("when") != state:
            return None
        os.replace(RULE, RULE + ".used")
        return rule


def spoiled(rule, body):
    """Status, content type and body of the spoiled answer."""
    mode = rule["answer"]
    record = json.loads(body)
    if mode == "files":
        return 200, "application/json", json.dumps({**record, "files": rule["files"]}).encode()
    if mode == "html":
        return 200, "text/html", b"<html><body><h1>502 Bad Gateway</h1></body></html>"
    if mode == "cut":
        return 200, "application/json", body[: len(body) // 2]
    if mode == "null":
        return 200, "application/json", b"null"
    if mode == "state":
        return 200, "application/json", json.dumps({**record, "state": "melting"}).encode()
    if mode == "large":
        return 200, "application/json", json.dumps({**record, "pad": "x" * (2 << 20)}).encode()
    if mode == "error500":
        return 500, "application/json", json.dumps({"detail": REASON}).encode()
    if mode == "redirect":
        return 302, "text/plain", b""
    return 200, "application/json", body  # trickle: the record itself, slowly


def hold_submission(rule, job):
    """Holds a submission's answer for the rule's seconds, or less once the job's cancel has passed."""
    if rule.get("until") != "cancel":
        time.sleep(rule["seconds"])
        return
    with cancels_passed:
        cancels_passed.wait_for(lambda: job in cancelled_jobs, timeout=rule["seconds"])


class Proxy(BaseHTTPRequestHandler):
    upstream_port = 0

    def log_message(self, fmt, *args):
        pass

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
        try:
            conn = http.client.HTTPConnection("127.0.0.1", self.upstream_port, timeout=120)
            conn.request(self.command, self.path, body=body, headers=headers)
            reply = conn.getresponse()
            answer = reply.read()
        except OSError:
            self.close_connection = True  # the engine is still loading: no answer, as from a closed port
            return
        status, kind = reply.status, reply.getheader("Content-Type", "application/json")
        if self.path == "/v1/health" and HOLD and os.path.exists(HOLD):
            answer = json.dumps({**json.loads(answer), "state": "loading"}).encode()
        rule = None
        if self.command == "GET" and self.path.startswith("/v1/jobs/") and status == 200:
            rule = take_rule(json.loads(answer).get("state"))
        if self.command == "POST" and self.path == "/v1/jobs" and status == 200:
            held = take_rule("submit")
            if held:
                sys.stdout.write(f"proxy: holding the answer to {self.path} for {held['seconds']} s\n")
                hold_submission(held, json.loads(answer).get("id"))
        if self.command == "POST" and self.path.startswith("/v1/jobs/") and self.path.endswith("/cancel"):
            with cancels_passed:
                cancelled_jobs.add(self.path.split("/")[3])
                cancels_passed.notify_all()
        if rule:
            status, kind, answer = spoiled(rule, answer)
            sys.stdout.write(f"proxy: spoiled {self.path} with {rule['answer']}\n")
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(answer)))
        if status == 302:
            self.send_header("Location", "/v1/elsewhere")
        self.end_headers()
        try:
            if rule and rule["answer"] == "trickle":
                for i in range(len(answer)):
                    self.wfile.write(answer[i : i + 1])
                    self.wfile.flush()
                    time.sleep(1)
            else:
                self.wfile.write(answer)
        except OSError:
            self.close_connection = True  # the program hung up

    do_GET = forward
    do_POST = forward


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8191)
    args, rest = parser.parse_known_args()
    Proxy.upstream_port = args.port + 1
    engine = subprocess.Popen([sys.executable, "-u", SERVER, *rest, "--port", str(Proxy.upstream_port)])
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Proxy)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.exit(engine.wait())


if __name__ == "__main__":
    main()
