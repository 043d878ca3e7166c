#!/usr/bin/env python3
"""Loopback TLS stand-in for the two cloud APIs and the clip storage host.

  standin.py certs DIR      make a test CA and a server certificate for the cloud host names
  standin.py serve --certs DIR --scenario FILE --log FILE --ready FILE

The scenario is JSON: {"routes": {"METHOD /path": [reply, ...]}}. Each request takes the next reply of
its route; the last one repeats. A reply is {"status", "headers", "body" (text) or "body_b64",
"drop" (close without answering), "cut_after" (announce the whole body, send this many bytes, close)}.
Every request is appended to the log as one JSON line. An authorization header equal to the
environment's ZORV_STANDIN_AUTH is logged as "<expected>", any other as its SHA-256, so no key is
ever written to disk.
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading

HOSTS = ["api.openai.com", "api.ltx.video", "storage.googleapis.com", "*.storage.googleapis.com",
         "*.ltx.video", "*.ltx.studio"]
LOGGED_BODY_LIMIT = 1 << 20


def make_certs(folder):
    os.makedirs(folder, exist_ok=True)
    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca-key.pem", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Zorv cloud stand-in CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server-key.pem", "-out", "server.csr", "-subj", "/CN=cloud stand-in")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=" + ",".join("DNS:" + h for h in HOSTS) + "\n")
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Script:
    def __init__(self, scenario_file, log_file):
        with open(scenario_file) as f:
            self.routes = json.load(f).get("routes", {})
        self.taken = {}
        self.log_file = log_file
        self.lock = threading.Lock()

    def next_reply(self, route):
        with self.lock:
            replies = self.routes.get(route)
            if not replies:
                return {"status": 404, "body": "no route for " + route}
            i = self.taken.get(route, 0)
            self.taken[route] = i + 1
            return replies[min(i, len(replies) - 1)]

    def record(self, entry):
        with self.lock, open(self.log_file, "a") as f:
            f.write(json.dumps(entry) + "\n")


def logged_headers(headers):
    expected = os.environ.get("ZORV_STANDIN_AUTH")
    out = []
    for name, value in headers.items():
        if name.lower() == "authorization":
            value = "<expected>" if value == expected else "sha256:" + hashlib.sha256(value.encode()).hexdigest()
        out.append([name, value])
    return out


def logged_body(body):
    if len(body) <= LOGGED_BODY_LIMIT:
        try:
            return {"body": body.decode("utf-8")}
        except UnicodeDecodeError:
            return {"body_b64": base64.b64encode(body).decode()}
    return {"body_len": len(body), "body_sha256": hashlib.sha256(body).hexdigest()}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0") or 0))
        path = self.path.split("?", 1)[0]
        self.server.script.record({"method": self.command, "path": self.path, "host": self.headers.get("Host"),
                                   "headers": logged_headers(self.headers), **logged_body(body)})
        reply = self.server.script.next_reply(self.command + " " + path)
        if reply.get("drop"):
            self.close_connection = True
            return
        payload = base64.b64decode(reply["body_b64"]) if "body_b64" in reply else reply.get("body", "").encode()
        self.send_response(reply.get("status", 200))
        for name, value in reply.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if "cut_after" in reply:
            self.wfile.write(payload[:reply["cut_after"]])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(payload)

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def serve(args):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.script = Script(args.scenario, args.log)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, "server.pem"), os.path.join(args.certs, "server-key.pem"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.log, "a").close()
    with open(args.ready + ".tmp", "w") as f:
        json.dump({"port": server.server_address[1]}, f)
    os.replace(args.ready + ".tmp", args.ready)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    certs = sub.add_parser("certs")
    certs.add_argument("folder")
    s = sub.add_parser("serve")
    for name in ("--certs", "--scenario", "--log", "--ready"):
        s.add_argument(name, required=True)
    args = parser.parse_args()
    if args.command == "certs":
        make_certs(args.folder)
    else:
        serve(args)


if __name__ == "__main__":
    sys.exit(main())
