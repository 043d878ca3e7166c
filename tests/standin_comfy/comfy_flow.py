"""End to end through one zorv-invoke process against the ComfyUI stand-in: start, status, WebSocket
events for a posted prompt, stop with no process left behind."""
from __future__ import annotations

import json
import socket
import sys
import tempfile
import os

from fixture_backend import alive, make_backend
from zorv_invoke import ZorvInvoke, poll


def port_open() -> bool:
    try:
        socket.create_connection(("127.0.0.1", 8190), timeout=0.6).close()
        return True
    except OSError:
        return False


def main(binary: str) -> None:
    with tempfile.TemporaryDirectory() as work:
        backend = make_backend(os.path.join(work, "backend"))
        env = dict(os.environ, ZORV_BACKEND=backend, ZORV_DATA=os.path.join(work, "data"))
        inv = ZorvInvoke(binary, env)
        try:
            assert inv.call("engine_start") is True
            poll(lambda: True if inv.call("engine_status") else None, 60, "engine_status true")
            assert inv.call("ws_start", {"clientId": "flow"}) is None
            inv.wait_event(lambda name, _: name == "comfy-ws-open", 10)
            prompt = {"prompt": {"3": {"class_type": "KSampler"}}, "client_id": "flow"}
            reply = inv.call("engine_post", {"path": "/prompt", "json": json.dumps(prompt)})
            prompt_id = json.loads(reply["body"])["prompt_id"]

            def is_type(kind):
                return lambda name, payload: name == "comfy-ws" and json.loads(payload)["type"] == kind and \
                    json.loads(payload)["data"].get("prompt_id") == prompt_id
            progress = inv.wait_event(is_type("progress"), 10)
            inv.wait_event(lambda n, p: is_type("executing")(n, p) and json.loads(p)["data"]["node"] is None, 10,
                           progress)
            engine_pid = json.loads(inv.call("engine_get", {"path": "/standin/state"})["body"])["pid"]
            assert inv.call("engine_stop") is None
            assert not port_open(), "port 8190 still open"
            assert not alive(engine_pid), "engine process %d left behind" % engine_pid
        finally:
            inv.close()
    print("ComfyUI engine flow: started, events for the prompt, stopped with nothing left")


if __name__ == "__main__":
    main(sys.argv[1])
