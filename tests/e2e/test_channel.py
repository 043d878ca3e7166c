"""The command channel and events to the page."""

import socket
import unittest

from harness import ProgramTestCase
from webdriver import wait_until

NOT_YET = "is not available yet"  # the answer of a command whose body is still to come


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
        self.assertIn("error sending request", during["got"])
        # Synchronous calls still run one at a time in call order.
        order = wait_until(lambda: (o := self.app.execute("return window.__order;")) and len(o) == 2 and o,
                           what="both synchronous answers", timeout=20)
        self.assertEqual(order, ["engine_stop", "engine_status"])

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
