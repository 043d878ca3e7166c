"""The ComfyUI mode against the ComfyUI stand-in answering node info from a public dump: the studio
builds its presets from a workflow folder, and a job's prompt, built and patched from one of them by
the interface's code, runs through the program to its image while its messages reach the page."""

import json
import os
import subprocess
import unittest
import urllib.request

from frame_support import app_log, click, text_of, wait_for_studio
from harness import BINARY, ROOT
from shared_fixtures import FIXTURES, default_workflow, needs_fixtures
from test_comfy_start import ComfyProgram
from webdriver import wait_until

FOLDER = "01 Image"
INVOKE = os.path.join(os.path.dirname(BINARY), "zorv-invoke")
# A node of a custom pack: the presets that use it make the engine load that pack.
GRAIN_NODE = {"input": {"required": {"images": ["IMAGE"]}}, "output": ["IMAGE"], "name": "ZorvGrainPass",
              "python_module": "custom_nodes.zorv-grain"}


def standin_state():
    with urllib.request.urlopen("http://127.0.0.1:8190/standin/state", timeout=5) as r:
        return json.loads(r.read())


@needs_fixtures
@unittest.skipUnless(os.access(INVOKE, os.X_OK), "zorv-invoke is not built")
class ComfyJobs(ComfyProgram):
    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        with open(os.path.join(FIXTURES, "object_info.merged.json"), encoding="utf-8") as f:
            info = json.load(f)
        info["ZorvGrainPass"] = GRAIN_NODE
        info_file = os.path.join(world.root, "object_info.json")
        with open(info_file, "w", encoding="utf-8") as f:
            json.dump(info, f)
        with open(cls.standin_file(world), "w") as f:
            json.dump({"object_info_file": info_file}, f)

        folder = os.path.join(world.backend, "ComfyUI", "user", "default", "workflows", FOLDER)
        os.remove(os.path.join(folder, "Zorv_Still.json"))
        grain = default_workflow()
        grain["nodes"].append({"id": 20, "type": "ZorvGrainPass", "pos": [0, 0], "mode": 0, "inputs": [], "outputs": [],
                               "widgets_values": []})
        for name, content in (("Daylight.json", json.dumps(default_workflow())), ("Zorv_Grain_Still.json", json.dumps(grain)),
                              ("broken.json", "{ not a workflow")):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(content)

    def test_1_the_studio_builds_its_presets_from_the_workflow_folder(self):
        wait_for_studio(self.app, timeout=60)
        self.assertEqual(text_of(self.app, "engine-state"), "Ready")
        log = app_log(self.world)
        for i, name in enumerate(["Daylight.json", "Zorv_Grain_Still.json", "broken.json"], 1):
            self.assertTrue(any(l.startswith("splash") and l.endswith(f"Reading workflows · {i}/3 · {name}") for l in log), log)
        self.assertTrue(any(l.startswith(f"skip {FOLDER}/broken.json: ") for l in log), log)
        # The packs come from the presets built: the four base packs and the one the grain node needs.
        click(self.app, '#nav a[data-page="settings"]')
        click(self.app, "#packs-recompute")
        wait_until(lambda: text_of(self.app, "packs-info") == "5 packs · applies on next engine start", what="the packs")
        with open(os.path.join(self.world.home, "presets", "engine-packs.json"), encoding="utf-8") as f:
            self.assertIn("zorv-grain", json.load(f)["packs"])

    def test_2_a_job_prompt_from_a_preset_runs_through_the_program_to_its_image(self):
        wait_for_studio(self.app, timeout=60)
        built = subprocess.run(
            ["npx", "vite-node", "tests/e2e/job_prompt.ts", "--", INVOKE, FOLDER, "a lighthouse at dusk", "777"],
            cwd=ROOT, env=self.world.env(), capture_output=True, text=True, timeout=60, check=True)
        job = json.loads(built.stdout.strip().splitlines()[-1])
        prompt = job["prompt"]
        self.assertEqual(job["preset"], "Daylight.json")
        self.assertEqual(prompt["6"]["inputs"]["text"], "a lighthouse at dusk")
        self.assertEqual(prompt["3"]["inputs"]["seed"], 777)
        self.assertEqual([prompt["5"]["inputs"]["width"], prompt["5"]["inputs"]["height"]], job["size"])

        # The page's socket link runs under the client id it started at boot; the prompt goes under it.
        client_id = next(iter(standin_state()["sockets"]))
        self.app.execute("window.__jobMessages = []; window.__zorvShell.onEvents((e, p) => "
                         "{ if (e === 'comfy-ws') window.__jobMessages.push(JSON.parse(p)); });")
        reply = self.invoke("engine_post", {"path": "/prompt", "json": json.dumps({"prompt": prompt, "client_id": client_id})})
        prompt_id = json.loads(reply["ok"]["body"])["prompt_id"]
        ended = ("return window.__jobMessages.some(m => m.type === 'executing' && m.data.node === null"
                 " && m.data.prompt_id === arguments[0]);")
        wait_until(lambda: self.app.execute(ended, prompt_id), timeout=15, what="the end of the prompt in the page")
        kinds = self.app.execute("return window.__jobMessages.filter(m => m.data.prompt_id === arguments[0])"
                                 ".map(m => m.type);", prompt_id)
        self.assertIn("progress", kinds)
        self.assertIn("executed", kinds)

        history = json.loads(self.invoke("engine_get", {"path": f"/history/{prompt_id}"})["ok"]["body"])[prompt_id]
        self.assertEqual(history["prompt"][2], prompt)
        image = next(iter(history["outputs"].values()))["images"][0]
        self.assertTrue(os.path.isfile(os.path.join(self.world.engine_output, image["filename"])))


if __name__ == "__main__":
    unittest.main()
