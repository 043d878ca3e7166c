"""A cloud image job from the Generate page: the program calls the images service (a stand-in answering
for api.openai.com with a test CA), writes the picture and its recipe to the output folder, and shows it
in the result pane; the key never reaches a file or the page."""

import base64
import glob
import json
import os
import subprocess

from bundled_engine import BundledEngineWorld, StudioOnBundledEngine
from frame_support import click, text_of
from generate_support import choose
from service_standins import ROUTED_PROGRAM, RoutedWorld, StandIn, routing_env
from test_generate_jobs import queue_rows, type_keys
from webdriver import wait_until

HOST = "api.openai.com"
KEY = "sk-test-cloud-key-0123456789"


def png_bytes():
    return subprocess.run(["convert", "-size", "96x64", "xc:#2a7", "png:-"], check=True, capture_output=True).stdout


class RoutedBundledWorld(RoutedWorld, BundledEngineWorld):
    pass


class CloudImageJob(StudioOnBundledEngine):
    world_class = RoutedBundledWorld
    program = ROUTED_PROGRAM

    @classmethod
    def prepare_world(cls, world):
        cls.cloud = StandIn(names=[HOST], port=443)
        world.routing = routing_env(world.root, [HOST], cls.cloud.ca_file)
        cls.picture = png_bytes()
        cls.cloud.route(f"{HOST}/v1/images/generations",
                        {"body": json.dumps({"data": [{"b64_json": base64.b64encode(cls.picture).decode()}]})})

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.cloud.close()

    def test_a_cloud_image_job_writes_its_file_and_shows_it(self):
        self.assertEqual(self.invoke("cloud_key", {"key": KEY}), {"ok": True})
        choose(self.app, "generation-source", "cloud")
        type_keys(self.app, "#prompt", "a paper boat on a pond")
        click(self.app, "#generate")
        wait_until(lambda: [r["status"] for r in queue_rows(self.app)] == ["done"], timeout=60, what="the job done")
        wait_until(lambda: self.app.execute("const i = document.getElementById('out-image');"
                                            "return !i.hidden && i.complete && i.naturalWidth === 96;"),
                   what="the cloud picture in the result pane")

        pngs = self.world.outputs("*.png")
        self.assertEqual(len(pngs), 1, pngs)
        with open(pngs[0], "rb") as f:
            self.assertEqual(f.read(), self.picture)
        with open(pngs[0] + ".zorv.json", encoding="utf-8") as f:
            recipe = json.load(f)
        self.assertEqual((recipe["provider"], recipe["prompt"], recipe["seed"]), ("cloud", "a paper boat on a pond", None))

        [request] = [r for r in self.cloud.requests() if r["path"] == "/v1/images/generations"]
        self.assertEqual(request["headers"]["authorization"], f"Bearer {KEY}")
        # The film look goes to the service with the prompt; the recipe keeps the prompt as typed.
        self.assertTrue(json.loads(request["body"])["prompt"].startswith("a paper boat on a pond, "), request["body"])
        self.assertNotIn(KEY, self.app.execute("return document.documentElement.outerHTML;"))
        for path in glob.glob(os.path.join(self.world.root, "**", "*"), recursive=True):
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    self.assertNotIn(KEY.encode(), f.read(), path)
        self.assertTrue(text_of(self.app, "result-tag").startswith("Result · "))
