"""Generate in the ComfyUI mode against the ComfyUI stand-in, on a preset built from a shared workflow
fixture: the job uploads nothing, runs to its image and shows it; a job that runs out of GPU memory
frees the engine's memory and is queued again once."""

import json
import os
import urllib.request

from frame_support import click, text_of, wait_for_studio
from shared_fixtures import FIXTURES, default_workflow, needs_fixtures
from test_comfy_start import ComfyProgram
from test_generate_jobs import queue_rows, type_keys
from webdriver import wait_until

FOLDER = "01 Image"
OOM = "CUDA out of memory. Tried to allocate 2.00 GiB"


def standin(path, body=None):
    request = urllib.request.Request(f"http://127.0.0.1:8190{path}", method="POST" if body is not None else "GET",
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as r:
        return json.loads(r.read())


class DaylightProgram(ComfyProgram):
    """The ComfyUI mode with one preset, built from the shared default workflow."""

    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        info_file = os.path.join(FIXTURES, "object_info.merged.json")
        with open(cls.standin_file(world), "w") as f:
            json.dump({"object_info_file": info_file}, f)
        folder = os.path.join(world.backend, "ComfyUI", "user", "default", "workflows", FOLDER)
        os.remove(os.path.join(folder, "Zorv_Still.json"))
        with open(os.path.join(folder, "Daylight.json"), "w", encoding="utf-8") as f:
            json.dump(default_workflow(), f)


@needs_fixtures
class ComfyGenerate(DaylightProgram):
    def test_1_a_job_runs_on_the_engine_to_its_image(self):
        wait_for_studio(self.app, timeout=60)
        type_keys(self.app, "#prompt", "a lighthouse at dusk")
        click(self.app, "#generate")
        wait_until(lambda: [r["status"] for r in queue_rows(self.app)] == ["done"], timeout=60, what="the job")
        posted = [r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"]
        prompt = posted[-1]["json"]["prompt"]
        self.assertEqual(prompt["6"]["inputs"]["text"], "a lighthouse at dusk")
        name = text_of(self.app, "result-tag").removeprefix("Result · ")
        self.assertTrue(os.path.isfile(os.path.join(self.world.engine_output, name)), name)
        self.assertTrue(os.path.isfile(os.path.join(self.world.engine_output, name + ".zorv.json")))
        wait_until(lambda: self.app.execute("const i = document.getElementById('out-image');"
                                            "return !i.hidden && i.complete && i.naturalWidth > 0;"),
                   what="the picture in the result pane")

    def test_2_out_of_gpu_memory_frees_the_engine_and_queues_the_job_once_more(self):
        wait_for_studio(self.app, timeout=60)
        # A failure in the same words but of another kind is no lack of memory: only the kind retries.
        standin("/standin/prompts", {"mode": "error", "message": OOM, "exception_type": "RuntimeError"})
        frees = len([r for r in standin("/standin/state")["requests"] if r["path"] == "/free"])
        before = len(queue_rows(self.app))
        click(self.app, "#generate")
        # Cancel is hidden once the job's end, its retry decided, is done.
        wait_until(lambda: queue_rows(self.app)[0]["status"] == "failed"
                   and self.app.execute("return document.getElementById('cancel').hidden;"),
                   timeout=60, what="the job of another kind to end")
        self.assertEqual(len(queue_rows(self.app)), before + 1)
        self.assertNotIn("queued again", queue_rows(self.app)[0]["text"])
        self.assertEqual(len([r for r in standin("/standin/state")["requests"] if r["path"] == "/free"]), frees)
        standin("/standin/prompts", {"mode": "error", "message": OOM, "exception_type": "torch.OutOfMemoryError"})
        frees = len([r for r in standin("/standin/state")["requests"] if r["path"] == "/free"])
        before = len(queue_rows(self.app))
        click(self.app, "#generate")
        wait_until(lambda: len(queue_rows(self.app)) == before + 2
                   and all(r["status"] == "failed" for r in queue_rows(self.app)[:2]), timeout=60,
                   what="the job and its one retry to fail")
        first, retry = queue_rows(self.app)[1], queue_rows(self.app)[0]
        self.assertIn("GPU memory was freed and the job queued again once.", first["text"])
        self.assertNotIn("queued again", retry["text"])
        self.assertEqual(len([r for r in standin("/standin/state")["requests"] if r["path"] == "/free"]), frees + 1)
        self.assertIn(OOM, text_of(self.app, "error"))
        standin("/standin/prompts", {"mode": "run"})
