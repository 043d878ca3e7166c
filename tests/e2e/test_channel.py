"""The command channel and events to the page."""

import contextlib
import http.server
import re
import socket
import threading
import unittest

from frame_support import app_log
from harness import ProgramTestCase
from webdriver import wait_until

NOT_YET = "is not available yet"  # the answer of a command whose body is still to come


class UploadTaker(http.server.BaseHTTPRequestHandler):
    """The engine's upload route, keeping how many bytes each upload's body held."""
    bodies = []

    small = []  # the bodies under 1 KiB, whole

    def do_POST(self):  # noqa: N802 - the handler's protocol
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.bodies.append(len(body))
        if len(body) < 1024:
            self.small.append(body)
        answer = b'{"name": "big.png", "subfolder": ""}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def engine_port_served_by(handler):
    engine = http.server.ThreadingHTTPServer(("127.0.0.1", 8190), handler)
    threading.Thread(target=engine.serve_forever, daemon=True).start()
    try:
        yield
    finally:
        engine.shutdown()
        engine.server_close()


class HeldUploadTaker(UploadTaker):
    """Answers an upload only once the program has logged `line`, so a small call sent after the
    upload is answered while the upload still waits."""
    line = ""
    world = None

    def do_POST(self):  # noqa: N802 - the handler's protocol
        wait_until(lambda: any(self.line in l for l in app_log(self.world)), timeout=120, what="the small call")
        super().do_POST()


class CommandChannel(ProgramTestCase):
    def test_invoke_rejects_unknown_commands_and_bad_arguments(self):
        self.assertEqual(self.invoke("no_such_command"), {"err": "Command no_such_command not found"})
        refused = self.invoke("applog", {"line": 3})
        self.assertIn("err", refused)
        self.assertIn("line", refused["err"])

    def test_invoke_answers_from_the_main_loop_and_from_task_threads(self):
        logged = self.invoke("applog", {"line": "e2e"})
        if NOT_YET in logged.get("err", ""):
            self.skipTest(logged["err"])
        self.assertEqual(logged, {"ok": None})
        # An asynchronous command answers from a pool thread, marshalled back to the page.
        asynchronous = self.invoke("native_get", {"path": "/health"})
        self.assertEqual(len(asynchronous), 1)

    def test_a_text_of_more_bytes_than_characters_reaches_its_command_whole(self):
        # 150,000 characters of two bytes each: under the message's limit as the page counts, over it in bytes.
        line = "\u00e9" * 150_000
        logged = self.invoke("applog", {"line": line})
        if NOT_YET in logged.get("err", ""):
            self.skipTest(logged["err"])
        self.assertEqual(logged, {"ok": None})
        # The log keeps the start of a long line and counts the bytes it cut: together, the whole text.
        logged_line = next(l for l in app_log(self.world) if l.startswith("\u00e9"))
        kept, cut = re.fullmatch(r"(\u00e9+) \[(\d+) more bytes cut\]", logged_line).groups()
        self.assertEqual(len(kept.encode()) + int(cut), len(line.encode()))

    def test_a_waiting_synchronous_command_blocks_neither_the_window_nor_other_calls(self):
        # A listener that is no engine keeps the port open, so engine_stop waits for it to close.
        holder = socket.socket()
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("127.0.0.1", 8190))
        holder.listen(64)
        try:
            during = self.app.execute_async(
                "const shell = window.__zorvShell; window.__order = [];"
                "window.__stop = shell.invoke('engine_stop', {}).then(() => __order.push('engine_stop'));"
                "shell.invoke('engine_status', {}).then(() => __order.push('engine_status'));"
                "Promise.all([shell.invoke('native_get', {path: '/v1/health'}).catch(e => String(e.message || e)),"
                "             shell.op('emit', {event: 'e2e-during', payload: 1})])"
                ".then(([got]) => done({order: __order.slice(), got}));")
        finally:
            holder.close()
        # The asynchronous call and the window's own operation were answered while engine_stop waited.
        self.assertEqual(during["order"], [])
        self.assertEqual(during["got"], "The engine stopped while it worked.")
        # Synchronous calls still run one at a time in call order.
        order = wait_until(lambda: (o := self.app.execute("return window.__order;")) and len(o) == 2 and o,
                           what="both synchronous answers", timeout=20)
        self.assertEqual(order, ["engine_stop", "engine_status"])

    def test_a_large_upload_is_read_whole_while_small_calls_are_answered(self):
        UploadTaker.bodies, UploadTaker.small = [], []
        with engine_port_served_by(UploadTaker):
            # A 30 MiB picture as the request's body, and small calls sent after it on the same channel.
            answers = self.app.execute_async(
                "const shell = window.__zorvShell, picture = new Blob([new Uint8Array(30 * 1024 * 1024)]);"
                "const settle = (p) => p.then(v => ({ok: v}), e => ({err: String(e.message || e)}));"
                "const upload = settle(shell.upload('engine_upload', {name: 'big.png'}, picture));"
                "const small = [settle(shell.invoke('applog', {line: 'during the upload'})),"
                "               settle(shell.op('emit', {event: 'e2e-during', payload: 1}))];"
                "Promise.all([upload, ...small]).then(([u, ...s]) => done({u, s}));")
        self.assertEqual(answers["s"], [{"ok": None}, {"ok": None}])
        self.assertEqual(answers["u"].get("ok", answers["u"])["status"], 200)
        self.assertEqual(len(UploadTaker.bodies), 1)
        picture = 30 * 1024 * 1024
        self.assertTrue(picture < UploadTaker.bodies[0] < picture + 4096, UploadTaker.bodies)

    def test_an_upload_sends_its_bytes_as_they_are_and_an_unknown_name_is_never_serialised(self):
        UploadTaker.bodies, UploadTaker.small = [], []
        with engine_port_served_by(UploadTaker):
            answers = self.app.execute_async(
                "const shell = window.__zorvShell;"
                "const settle = (p) => p.then(v => ({ok: v}), e => ({err: String(e.message || e), kind: e.kind}));"
                "const bytes = new Uint8Array([0, 255, 13, 10, 45, 45, 0x89, 0x50]);"
                "const spy = {toJSON() { window.__serialised = true; return 1; }};"
                "Promise.all([settle(shell.upload('engine_upload', {name: 'bytes ü.png'}, new Blob([bytes]))),"
                "             settle(shell.upload('engine_upload', {name: 'buffer.png'}, bytes.buffer)),"
                "             settle(shell.invoke('no_such_command', {data: spy})),"
                "             settle(shell.upload('no_such_command', {data: spy}, new Blob([bytes]))),"
                "             settle(shell.upload('applog', {line: 'x'}, new Blob([bytes]))),"
                "             settle(shell.invoke('engine_upload', {name: 'text.png', data: 'AP8NCg=='}))])"
                ".then((a) => done({a, serialised: !!window.__serialised}));")
        self.assertFalse(answers["serialised"], "an unknown name's arguments were made into JSON")
        sent, buffer, unknown, unknown_upload, bodiless, as_text = answers["a"]
        self.assertEqual(sent["ok"]["status"], 200)
        self.assertEqual(buffer["ok"]["status"], 200)
        for refused in (unknown, unknown_upload):
            self.assertEqual(refused, {"err": "Command no_such_command not found", "kind": "not_found"})
        self.assertEqual(bodiless["err"], "invalid args `body` for command `applog`: command applog takes no binary body")
        self.assertIn("takes data as the call's binary body", as_text["err"])
        self.assertEqual(len(UploadTaker.small), 2)
        for name in ("bytes ü.png", "buffer.png"):  # sent at once, they may arrive in either order
            body = next(b for b in UploadTaker.small if f'filename="{name}"'.encode() in b)
            self.assertIn(b"\r\n\r\n\x00\xff\r\n--\x89P\r\n", body)

    def test_a_100_mib_upload_leaves_the_channel_open_and_a_call_too_large_is_refused_in_words(self):
        HeldUploadTaker.bodies, HeldUploadTaker.world = [], self.world
        HeldUploadTaker.line = "small call during the 100 MiB upload"
        with engine_port_served_by(HeldUploadTaker):
            # Started after this script returns and looked at until it ends.
            self.app.execute(
                "const line = arguments[0]; window.__answers = null; setTimeout(() => {"
                "  const shell = window.__zorvShell, picture = new Blob([new Uint8Array(100 * 1024 * 1024)]), order = [];"
                "  const settle = (p, name) => p.then(v => ({ok: v}), e => ({err: String(e.message || e)}))"
                "    .then(a => { order.push(name); return a; });"
                "  const upload = settle(shell.upload('engine_upload', {name: 'big.png'}, picture), 'upload');"
                "  const small = settle(shell.invoke('applog', {line}), 'small');"
                "  const big = settle(shell.op('emit', {event: 'e2e-big', payload: 'x'.repeat(300 * 1024)}), 'op');"
                "  Promise.all([upload, small, big]).then(([u, s, o]) => { window.__answers = {u, s, o, order}; });"
                "}, 0);",
                HeldUploadTaker.line)
            answers = wait_until(lambda: self.app.execute("return window.__answers;"), timeout=240,
                                 what="the three calls answered")
        self.assertEqual(answers["s"], {"ok": None})
        # Operations are small; the page refuses a larger one in words before sending anything.
        self.assertEqual(answers["o"], {"err": "The data sent (300.0 KiB) is larger than the 256 KiB the studio accepts."})
        self.assertEqual(answers["u"].get("ok", answers["u"])["status"], 200)
        self.assertEqual(answers["order"], ["op", "small", "upload"])
        self.assertEqual(len(HeldUploadTaker.bodies), 1)

    def test_calls_without_the_shells_key_are_refused(self):
        answer = self.app.execute_async(
            "window.webkit.messageHandlers.zorv.postMessage({key: 'guess', kind: 'invoke', name: 'applog',"
            " args: {line: 'x'}}).then(v => done({ok: v}), e => done({err: e.message}));")
        self.assertEqual(answer, {"err": "The command channel refused this call."})

    def test_frames_inside_the_page_get_no_channel(self):
        answer = self.app.execute_async(
            "const f = document.createElement('iframe'); f.srcdoc = '<p>frame</p>';"
            "f.onload = () => done({shell: typeof f.contentWindow.__zorvShell});"
            "document.body.appendChild(f);")
        # WebKit exposes the message handler to every frame; without the key it only refuses.
        self.assertEqual(answer["shell"], "undefined")

    def test_events_reach_the_page_in_order_with_their_payloads(self):
        self.app.execute(
            "window.__seen = []; window.__zorvShell.onEvents((e, p) => { if (e.startsWith('e2e-')) __seen.push([e, p]); });")
        payload = {"text": "quote \" backslash \\ newline \n </script> ${x}", "n": 1.5, "list": [None, True]}
        self.assertEqual(self.op("emit", {"event": "e2e-one", "payload": payload}), {"ok": None})
        self.app.execute("for (let i = 0; i < 500; i++) window.__zorvShell.op('emit', {event: 'e2e-burst', payload: i});")
        seen = wait_until(lambda: (s := self.app.execute("return window.__seen;")) and len(s) == 501 and s,
                          what="501 events")
        self.assertEqual(seen[0], ["e2e-one", payload])
        self.assertEqual([p for _, p in seen[1:]], list(range(500)))


if __name__ == "__main__":
    unittest.main()
