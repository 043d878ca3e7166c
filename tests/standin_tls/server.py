#!/usr/bin/env python3
"""A loopback HTTPS stand-in for download hosts, with its own test CA.

Usage: server.py --dir WORKDIR --names host1,host2,... [--port N] | --dir WORKDIR --plain [--port N]

Makes WORKDIR/ca.pem (a CA made for this run) and a server certificate for the names, listens on
127.0.0.1 at a free port and prints "PORT <n>". Answers come from WORKDIR/routes.json, read anew
for every request: {"<host><path>" or "<path>": [answer, ...]}; the n-th request of a key gets the
n-th answer (the last one repeats). An answer is an object:
  status (200), headers {}, location, body (text) or body_file (path),
  no_length (no Content-Length; the connection closes after the body),
  chunk (bytes per write, 65536), delay_ms (pause after each write),
  drop_after (close abruptly after this many body bytes),
  stall_after (stop sending after this many body bytes and hold the connection).
Every request is appended to WORKDIR/requests.jsonl as {"method", "host", "path", "headers", "body"}.
With --plain it speaks plain HTTP (no certificates); --port chooses the port (0: a free one).
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

STALL_LIMIT_S = 30


def make_certificates(workdir, names):
    def run(*args):
        subprocess.run(["openssl", *args], cwd=workdir, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Stand-in Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=stand-in")
    with open(os.path.join(workdir, "server.ext"), "w") as f:
        f.write("subjectAltName=" + ",".join("DNS:" + n for n in names) + "\n")
        f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    counters = {}
    lock = threading.Lock()
    workdir = "."

    def log_message(self, *args):
        pass

    def record(self, body=b""):
        entry = {"method": self.command, "host": self.headers.get("Host", ""), "path": self.path,
                 "headers": {k.lower(): v for k, v in self.headers.items()},
                 "body": body.decode("utf-8", "replace")}
        with Handler.lock, open(os.path.join(self.workdir, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def pick_answer(self):
        try:
            with open(os.path.join(self.workdir, "routes.json")) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        host = self.headers.get("Host", "").split(":")[0]
        key = host + self.path if host + self.path in routes else self.path
        answers = routes.get(key)
        if not answers:
            return {"status": 404, "body": "no route"}
        with Handler.lock:
            n = Handler.counters.get(key, 0)
            Handler.counters[key] = n + 1
        return answers[min(n, len(answers) - 1)]

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        self.answer(self.rfile.read(length))

    def do_GET(self):
        self.answer()

    def answer(self, body=b""):
        self.record(body)
        answer = self.pick_answer()
        if "body_file" in answer:
            with open(answer["body_file"], "rb") as f:
                body = f.read()
        else:
            body = answer.get("body", "").encode()
        self.send_response(answer.get("status", 200))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        if "location" in answer:
            self.send_header("Location", answer["location"])
        if answer.get("no_length"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.send_body(body, answer)

    def send_body(self, body, answer):
        chunk = answer.get("chunk", 65536)
        delay = answer.get("delay_ms", 0) / 1000.0
        limit = len(body)
        for key in ("drop_after", "stall_after"):
            if key in answer:
                limit = min(limit, answer[key])
        sent = 0
        try:
            while sent < limit:
                part = body[sent:min(sent + chunk, limit)]
                self.wfile.write(part)
                self.wfile.flush()
                sent += len(part)
                if delay:
                    time.sleep(delay)
            if "stall_after" in answer:
                self.hold_until_client_leaves()
            if "drop_after" in answer or "stall_after" in answer:
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            self.close_connection = True

    def hold_until_client_leaves(self):
        self.connection.settimeout(STALL_LIMIT_S)
        try:
            self.connection.recv(1)
        except (OSError, ssl.SSLError):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--names", default="")
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    Handler.workdir = args.dir
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if not args.plain:
        make_certificates(args.dir, args.names.split(","))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.dir, "server.pem"), os.path.join(args.dir, "server.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    # The test that started this server closes its end of stdin when it is done with it.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
