"""The engine's HTTP surface: health, refusals, queueing and cancel."""
from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from engine_harness import SERVER, EngineProcess, ffmpeg, free_port, raw_rgb, wait_for


class HttpApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.engine = EngineProcess()
        ffmpeg("-f", "lavfi", "-i", "color=c=gray:s=64x48", "-frames:v", "1", cls.engine.path("still.png"))

    @classmethod
    def tearDownClass(cls) -> None:
        cls.engine.stop()

    def test_health_and_log_say_stand_in(self) -> None:
        status, health = self.engine.get("/v1/health")
        self.assertEqual(status, 200)
        self.assertEqual(health["state"], "ready")
        self.assertIsInstance(health["active"], str)
        self.assertTrue(health["standin"])
        self.assertIn("stand-in", health["engine"])
        self.assertIn("stand-in", self.engine.log())
        self.assertIn("127.0.0.1:%d" % self.engine.port, self.engine.log())

    def test_unknown_job_and_path_answer_404(self) -> None:
        for method, path in (("GET", "/v1/jobs/" + "0" * 32), ("POST", "/v1/jobs/" + "0" * 32 + "/cancel"),
                             ("GET", "/v1/jobs/not-an-id"), ("GET", "/v1/nothing")):
            with self.subTest(path=path):
                status, reply = self.engine.request(method, path, b"{}" if method == "POST" else None)
                self.assertEqual(status, 404)
                self.assertIsInstance(reply["detail"], str)

    def test_bad_bodies_are_refused_with_detail(self) -> None:
        status, reply = self.engine.request("POST", "/v1/jobs", b"{not json")
        self.assertEqual((status, type(reply["detail"]), reply["kind"]), (422, str, "invalid_input"))
        status, reply = self.engine.post("/v1/jobs", ["a", "list"])
        self.assertEqual((status, type(reply["detail"])), (422, str))
        still = "still.png"
        cases = [
            ({"model": "flux3-klein", "task": "t2v", "prompt": "x"}, "task"),
            ({"model": "nope", "task": "t2i", "prompt": "x"}, "task"),
            ({"model": "flux3-klein", "task": "t2i"}, "prompt"),
            ({"model": "flux3-klein", "task": "t2i", "prompt": "x", "width": 8}, "width"),
            ({"model": "flux3-klein", "task": "t2i", "prompt": "x", "seed": "7"}, "seed"),
            ({"model": "flux3-klein", "task": "t2i", "prompt": "x", "quality": "ultra"}, "quality"),
            ({"model": "flux3-klein", "task": "edit", "prompt": "x", "references": []}, "references"),
            ({"model": "flux3-klein", "task": "edit", "prompt": "x", "references": ["http://x/y.png"]}, "references"),
            ({"model": "post", "task": "upscale", "prompt": "post"}, "source"),
            ({"model": "post", "task": "upscale", "prompt": "post", "source": "../" + still}, "source"),
            ({"model": "post", "task": "upscale", "prompt": "post", "source": "/etc/passwd"}, "source"),
            ({"model": "post", "task": "upscale", "prompt": "post", "source": still, "scale": 0}, "scale"),
            ({"model": "flux3-klein", "task": "outpaint", "prompt": "x", "source": still, "pad": [0, 0, 0, 0]}, "pad"),
            ({"model": "flux3-klein", "task": "outpaint", "prompt": "x", "source": still, "pad": [1, 2]}, "pad"),
            ({"model": "audio", "task": "speak", "prompt": "   "}, "prompt"),
            ({"model": "audio", "task": "synth", "prompt": "audio", "seconds": 0}, "seconds"),
            ({"model": "audio", "task": "enhance", "prompt": "audio", "source": still, "denoise": "yes"}, "denoise"),
            ({"model": "fx", "task": "merge", "prompt": "fx", "source": still}, "source2"),
            ({"model": "fx", "task": "trim", "prompt": "fx", "source": still, "start": 3, "end": 2}, "end"),
        ]
        for body, field in cases:
            with self.subTest(body=body):
                status, reply = self.engine.post("/v1/jobs", body)
                self.assertEqual(status, 422)
                self.assertIsInstance(reply["detail"], list)
                self.assertTrue(any(field in item["msg"] for item in reply["detail"]), reply)

    def test_sources_below_the_output_folder_are_taken_and_ways_out_refused(self) -> None:
        os.makedirs(self.engine.path("projects/Trip"), exist_ok=True)
        shutil.copy(self.engine.path("still.png"), self.engine.path("projects/Trip/shot.png"))
        outside = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, outside)
        shutil.copy(self.engine.path("still.png"), os.path.join(outside, "secret.png"))
        os.symlink(os.path.join(outside, "secret.png"), self.engine.path("escape.png"))
        os.symlink(outside, self.engine.path("elsewhere"))
        os.mkfifo(self.engine.path("pipe.png"))
        upscale = {"model": "post", "task": "upscale", "prompt": "post"}
        # A name that is no path inside is a field refusal; a file that is not there, or not a file
        # inside once opened, is refused with a sentence.
        cases = [(name, 422, "source") for name in ("projects/../../secret.png", "projects//Trip/shot.png",
                                                     "projects\\Trip\\shot.png", "./still.png", "projects/Trip/")]
        cases += [("escape.png", 400, "The source escape.png leads outside the output folder."),
                  ("elsewhere/secret.png", 400, "The source elsewhere/secret.png leads outside the output folder."),
                  ("missing.png", 400, "There is no file named missing.png in the output folder."),
                  ("pipe.png", 400, "The source pipe.png is not a file."),
                  ("projects", 400, "The source projects is not a file.")]
        for source, expected, said in cases:
            with self.subTest(source=source):
                status, reply = self.engine.post("/v1/jobs", dict(upscale, source=source))
                self.assertEqual(status, expected)
                if expected == 422:
                    self.assertTrue(any(said in item["msg"] for item in reply["detail"]), reply)
                else:
                    self.assertEqual(reply["detail"], said)
        result = self.engine.run(dict(upscale, source="projects/Trip/shot.png", scale=2))
        self.assertEqual(result["state"], "done")
        self.assertTrue(result["files"][0].startswith("shot_"), result)
        self.assertTrue(os.path.isfile(self.engine.path(result["files"][0])))

    def test_a_folder_swapped_for_a_link_after_the_check_is_not_read(self) -> None:
        os.makedirs(self.engine.path("swap"))
        ffmpeg("-f", "lavfi", "-i", "color=c=gray:s=64x48", "-frames:v", "1", self.engine.path("swap/shot.png"))
        outside = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, outside)
        ffmpeg("-f", "lavfi", "-i", "color=c=white:s=64x48", "-frames:v", "1", os.path.join(outside, "shot.png"))
        # The worker is busy, so the checked job waits while its folder is swapped.
        busy = self.engine.submit({"model": "wan-2.2", "task": "t2v", "prompt": "keeps the worker busy",
                                   "frames": 1000, "width": 1920, "height": 1080})
        waiting = self.engine.submit({"model": "post", "task": "upscale", "prompt": "post",
                                      "source": "swap/shot.png", "scale": 1})
        os.rename(self.engine.path("swap"), self.engine.path("swap-checked"))
        os.symlink(outside, self.engine.path("swap"))
        self.engine.post("/v1/jobs/%s/cancel" % busy, {})
        result = self.engine.finish(waiting, 120)
        self.assertEqual(result["state"], "done", result)
        self.assertEqual(raw_rgb(self.engine.path(result["files"][0]))[:3], raw_rgb(self.engine.path("swap-checked/shot.png"))[:3])
        self.assertNotEqual(raw_rgb(self.engine.path(result["files"][0]))[:3], b"\xff\xff\xff")

    def test_only_the_holder_of_the_secret_may_start_work(self) -> None:
        job = json.dumps({"model": "flux3-klein", "task": "t2i", "prompt": "not yours", "width": 64,
                          "height": 64}).encode("utf-8")
        wrong = "Bearer " + "0" * len(self.engine.secret)
        cases = [
            ("a web page's simple post", {"Content-Type": "text/plain", "Origin": "https://pages.example",
                                          "Authorization": None}, 403),
            ("a web page holding the secret", {"Origin": "null"}, 403),
            ("no secret", {"Authorization": None}, 403),
            ("a wrong secret", {"Authorization": wrong}, 403),
            ("the secret, but a form", {"Content-Type": "application/x-www-form-urlencoded"}, 415),
            ("the secret, but text", {"Content-Type": "text/plain"}, 415),
        ]
        before = set(os.listdir(self.engine.output))
        for label, headers, expected in cases:
            with self.subTest(label):
                status, reply = self.engine.request("POST", "/v1/jobs", job, headers)
                self.assertEqual(status, expected)
                self.assertIsInstance(reply["detail"], str)
        for path in ("/v1/health", "/v1/jobs/" + "0" * 32):
            with self.subTest(path=path):
                self.assertEqual(self.engine.request("GET", path, headers={"Authorization": None})[0], 403)
        # The one worker runs jobs in order: once this one is done, a job taken before it would be too.
        done = self.engine.run(json.loads(job))
        self.assertEqual(set(os.listdir(self.engine.output)) - before, set(done["files"]))
        os.remove(self.engine.path(done["files"][0]))

    def test_foreign_host_name_is_refused(self) -> None:
        status, reply = self.engine.request("GET", "/v1/health", headers={"Host": "attacker.example:8191"})
        self.assertEqual(status, 403)
        self.assertIn("detail", reply)

    def test_cancel_running_and_queued_jobs(self) -> None:
        long_clip = {"model": "wan-2.2", "task": "t2v", "prompt": "a long clip", "frames": 1000,
                     "width": 1920, "height": 1080, "quality": "best"}
        running = self.engine.submit(long_clip)
        queued = self.engine.submit(dict(long_clip, prompt="waiting"))
        wait_for(lambda: self.engine.get("/v1/jobs/" + running)[1]["state"] == "running", 10, "running")
        self.assertEqual(self.engine.get("/v1/jobs/" + queued)[1]["state"], "queued")

        status, record = self.engine.post("/v1/jobs/%s/cancel" % queued, {})
        self.assertEqual((status, record["state"]), (200, "cancelled"))
        status, record = self.engine.post("/v1/jobs/%s/cancel" % running, {})
        self.assertEqual(status, 200)
        self.assertIn(record["state"], ("cancelling", "cancelled"))
        final = self.engine.finish(running, 15)
        self.assertEqual((final["state"], final["message"], final["files"]), ("cancelled", "Cancelled", []))
        self.assertEqual(self.engine.finish(queued)["state"], "cancelled")
        # neither the result nor a partial file is left behind
        left = [n for n in os.listdir(self.engine.output) if n.endswith(".part") or n.endswith(".mp4")]
        self.assertEqual(left, [])

        # the worker goes on with the next job, and cancelling a finished one changes nothing
        done = self.engine.run({"model": "flux3-klein", "task": "t2i", "prompt": "after", "width": 64,
                                "height": 64})
        status, record = self.engine.post("/v1/jobs/%s/cancel" % done["id"], {})
        self.assertEqual((status, record["state"], record["files"]), (200, "done", done["files"]))
        os.remove(self.engine.path(done["files"][0]))

    def test_a_job_is_known_by_the_id_its_submitter_chose(self) -> None:
        # A submitter whose answer never came can still cancel the job it named.
        chosen = "0123456789abcdef" * 2
        record = {"model": "flux3-klein", "task": "t2i", "prompt": "named", "width": 64, "height": 64}
        status, reply = self.engine.post("/v1/jobs", dict(record, id=chosen))
        self.assertEqual((status, reply), (200, {"id": chosen}))
        status, again = self.engine.post("/v1/jobs", dict(record, id=chosen))
        self.assertEqual(status, 409, again)
        for bad in ("0123456789ABCDEF" * 2, "0" * 31, "../" + "0" * 29, 7, ""):
            with self.subTest(id=bad):
                status, refused = self.engine.post("/v1/jobs", dict(record, id=bad))
                self.assertEqual((status, type(refused["detail"])), (422, str))
        done = self.engine.finish(chosen)
        self.assertEqual(done["state"], "done")
        os.remove(self.engine.path(done["files"][0]))

    def test_job_failure_is_reported_in_the_status(self) -> None:
        result = self.engine.finish(self.engine.submit(
            {"model": "post", "task": "interpolate", "prompt": "post", "source": "still.png", "factor": 2}))
        self.assertEqual(result["state"], "error")
        self.assertEqual(result["message"], "Frame interpolation needs a video")


class OutputFolderGoneTest(unittest.TestCase):
    def test_a_render_after_the_output_folders_disk_went_away_names_the_folder(self) -> None:
        # The output folder is a link to a folder on a stick, as a user's may be; the stick is pulled.
        stick = tempfile.mkdtemp(prefix="zorv-stick-")
        self.addCleanup(shutil.rmtree, stick, True)
        linked = tempfile.mkdtemp(prefix="zorv-linked-")
        self.addCleanup(shutil.rmtree, linked)
        output = os.path.join(linked, "output")
        os.symlink(os.path.join(stick, "renders"), output)
        os.mkdir(os.path.join(stick, "renders"))
        engine = EngineProcess(output=output)
        self.addCleanup(engine.stop)
        shutil.rmtree(stick)
        result = engine.finish(engine.submit({"model": "flux3-klein", "task": "t2i", "prompt": "gone",
                                              "width": 64, "height": 64}))
        self.assertEqual((result["state"], result["message"]),
                         ("error", "The output folder %s is gone: the disk that holds it may have been removed."
                          % output))


class WorkFolderTest(unittest.TestCase):
    def test_what_a_killed_engine_worked_on_goes_with_the_next_start(self) -> None:
        work = tempfile.mkdtemp(prefix="zorv-work-test-")
        self.addCleanup(shutil.rmtree, work, True)
        first = EngineProcess(work=work)
        try:
            job = first.submit({"model": "wan-2.2", "task": "t2v", "prompt": "a long clip", "frames": 1000,
                                "width": 1920, "height": 1080, "quality": "best"})
            wait_for(lambda: first.get("/v1/jobs/" + job)[1]["state"] == "running", 10, "the job running")
            self.assertEqual(len(os.listdir(work)), 1)  # the job's own folder, in the start's folder
            first.proc.kill()
            first.proc.wait(10)
            self.assertEqual(len(os.listdir(work)), 1)
            second = EngineProcess(work=work, output=first.output)
            try:
                self.assertEqual(os.listdir(work), [])
                self.assertEqual(second.run({"model": "flux3-klein", "task": "t2i", "prompt": "after",
                                             "width": 64, "height": 64})["state"], "done")
                self.assertEqual(os.listdir(work), [])
            finally:
                second.stop()
        finally:
            first.stop()


class StartupErrorTest(unittest.TestCase):
    def test_an_engine_given_no_secret_does_not_listen(self) -> None:
        env = {k: v for k, v in os.environ.items() if k != "ZORV_ENGINE_SECRET"}
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        proc = subprocess.run([sys.executable, "-u", SERVER, "--output", folder, "--port", str(free_port())],
                              env=env, capture_output=True, timeout=30)
        self.assertEqual(proc.returncode, 2)
        self.assertIn(b"ZORV_ENGINE_SECRET is not set", proc.stdout)

    def test_health_reports_why_no_job_can_run(self) -> None:
        empty_path = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, empty_path)
        blocker = os.path.join(empty_path, "a-file")
        open(blocker, "w").close()
        for env, output, reason in (({"PATH": empty_path}, None, "ffmpeg"),
                                    ({}, os.path.join(blocker, "output"), "output folder")):
            with self.subTest(reason=reason):
                engine = EngineProcess(env=env, output=output)
                try:
                    status, health = engine.get("/v1/health")
                    self.assertEqual((status, health["state"]), (200, "error"))
                    self.assertIn(reason, health["error"])
                    status, reply = engine.post("/v1/jobs", {"model": "flux3-klein", "task": "t2i", "prompt": "x"})
                    self.assertEqual(status, 503)
                    self.assertIn(reason, reply["detail"])
                finally:
                    engine.stop()


if __name__ == "__main__":
    unittest.main()
