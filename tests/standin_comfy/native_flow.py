"""End to end through one zorv-invoke process: the bundled engine starts, reports ready, and makes a
PNG of the requested size and an MP4 in its output folder."""
from __future__ import annotations

import json
import os
import struct
import sys

from zorv_invoke import CallFailed, ZorvInvoke, poll


def health(inv: ZorvInvoke):
    try:
        reply = inv.call("native_get", {"path": "/v1/health"})
    except CallFailed:
        return None  # not listening yet
    record = json.loads(reply["body"])
    if record["state"] == "error":
        raise SystemExit("engine reports an error: " + record["error"])
    return record if record["state"] == "ready" else None


def run_job(inv: ZorvInvoke, request: dict) -> list[str]:
    reply = inv.call("native_post", {"path": "/v1/jobs", "json": json.dumps(request)})
    if reply["status"] != 200:
        raise SystemExit("job refused: %s" % reply)
    job = json.loads(reply["body"])["id"]

    def finished():
        status = json.loads(inv.call("native_get", {"path": "/v1/jobs/" + job})["body"])
        if status["state"] in ("error", "cancelled"):
            raise SystemExit("job ended: %s" % status)
        return status if status["state"] == "done" else None

    return poll(finished, 180, "job " + job)["files"]


def main(binary: str, output_dir: str) -> None:
    inv = ZorvInvoke(binary)
    try:
        assert inv.call("native_start") is True
        record = poll(lambda: health(inv), 60, "engine health")
        assert record.get("standin") is True, record
        files = run_job(inv, {"model": "flux3-klein", "task": "t2i", "prompt": "a red fox in snow", "seed": 7,
                              "width": 320, "height": 192})
        with open(os.path.join(output_dir, files[0]), "rb") as f:
            head = f.read(24)
        assert head[:8] == b"\x89PNG\r\n\x1a\n", files
        assert struct.unpack(">II", head[16:24]) == (320, 192), head
        files = run_job(inv, {"model": "ltx-2.5", "task": "t2v", "prompt": "waves", "seed": 1, "frames": 12,
                              "width": 256, "height": 160})
        with open(os.path.join(output_dir, files[0]), "rb") as f:
            assert f.read(12)[4:8] == b"ftyp", files
        assert inv.call("native_stop") is None
    finally:
        inv.close()
    print("native engine flow: PNG and MP4 made")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
