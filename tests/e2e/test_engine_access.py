"""Only the studio may start work on the engine it started: a web page's post and a local process
without the engine's secret are refused, and leave neither a job nor a file."""

import json
import os
import unittest
import urllib.error
import urllib.request

from bundled_engine import BundledEngineWorld
from harness import ProgramTestCase
from webdriver import wait_until

JOB = {"model": "flux3-klein", "task": "t2i", "prompt": "only mine", "width": 64, "height": 64}


def post_from_outside(headers):
    """A job posted straight to the engine's port; answers the status."""
    request = urllib.request.Request("http://127.0.0.1:8191/v1/jobs", data=json.dumps(JOB).encode(), method="POST",
                                     headers=headers)
    try:
        with urllib.request.urlopen(request, timeout=30) as reply:
            return reply.status
    except urllib.error.HTTPError as refused:
        return refused.code


class EngineAccess(ProgramTestCase):
    world_class = BundledEngineWorld

    def native(self, command, args):
        answer = self.invoke(command, args)
        self.assertIn("ok", answer, answer)
        return answer["ok"]["status"], json.loads(answer["ok"]["body"])

    def test_only_the_studio_starts_work_on_its_engine(self):
        self.assertEqual(self.invoke("native_start"), {"ok": True})
        wait_until(lambda: "ok" in (h := self.invoke("native_get", {"path": "/v1/health"}))
                   and json.loads(h["ok"]["body"]).get("state") == "ready", timeout=120, what="the engine ready")
        before = set(os.listdir(self.world.engine_output))
        cases = [
            ("a web page's simple post", {"Content-Type": "text/plain", "Origin": "https://pages.example"}),
            ("a local process without the secret", {"Content-Type": "application/json"}),
            ("a local process guessing it", {"Content-Type": "application/json", "Authorization": "Bearer " + "0" * 32}),
        ]
        for label, headers in cases:
            with self.subTest(label):
                self.assertEqual(post_from_outside(headers), 403)
        # The studio's own job goes through; the engine runs jobs in order, so one taken before it
        # would be done by then as well.
        status, submitted = self.native("native_post", {"path": "/v1/jobs", "json": json.dumps(JOB)})
        self.assertEqual(status, 200, submitted)
        done = wait_until(lambda: (r := self.native("native_get", {"path": "/v1/jobs/" + submitted["id"]})[1])
                          and r["state"] in ("done", "error", "cancelled") and r, timeout=120, what="the job")
        self.assertEqual(done["state"], "done", done)
        self.assertEqual(set(os.listdir(self.world.engine_output)) - before, set(done["files"]))
        self.assertEqual(self.invoke("native_stop"), {"ok": None})


if __name__ == "__main__":
    unittest.main()
