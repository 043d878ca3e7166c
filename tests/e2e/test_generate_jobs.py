"""Rendering from the Generate page on the bundled standalone engine: a prompt typed and Generate clicked
ends as a picture in the result pane, a PNG and its recipe in the output folder and a done row on the
Queue page; a second press while rendering queues behind the first; a video job cancelled mid-run
ends "Cancelled" and leaves no file."""

import json
import os

from frame_support import click, text_of, wait_for_studio
from generate_support import choose, open_generate
from harness import ROOT, ProgramTestCase
from webdriver import wait_until

# Every text the progress strip shows, in order, so fast steps are not missed between polls.
WATCH_STRIP = """
window.__strip = [];
new MutationObserver(() => window.__strip.push(document.getElementById('prog-text').textContent))
  .observe(document.getElementById('prog-text'), {childList: true, characterData: true, subtree: true});
"""


def type_keys(app, css, text):
    """Real key presses, as the user types."""
    element = app.find(css)
    app._call("POST", f"/element/{element}/clear", {})  # noqa: SLF001 - the harness has no typing yet
    app._call("POST", f"/element/{element}/value", {"text": text})  # noqa: SLF001


def queue_rows(app):
    return app.execute("return [...document.querySelectorAll('#queue-list .queue-row')].map(r => ({"
                       "id: Number(r.dataset.job), status: r.className.split(' ')[1],"
                       "time: r.querySelector('.queue-time').textContent, text: r.textContent}));")


class GenerateJobs(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        # The bundled engine, where the product folder keeps it, run by Debian's python3.
        os.symlink(os.path.join(ROOT, "engine"), os.path.join(world.home, "engine"))
        os.makedirs(os.path.join(world.backend, "runtime", "bin"))
        os.symlink("/usr/bin/python3", os.path.join(world.backend, "runtime", "bin", "python3"))

    def test_1_a_prompt_renders_and_a_second_press_queues_behind_it(self):
        wait_for_studio(self.app, timeout=60)
        self.app.execute(WATCH_STRIP)
        type_keys(self.app, "#prompt", "a lighthouse at dusk")
        click(self.app, "#generate")
        click(self.app, "#generate")
        # The press asks the battery state before it queues, so the count follows a moment later.
        wait_until(lambda: text_of(self.app, "queue-n") == "2", what="two jobs in the queue")
        self.assertEqual(self.app.execute("return document.querySelector('#generate .generate-label').textContent"),
                         "Add to queue")

        wait_until(lambda: [r["status"] for r in queue_rows(self.app)] == ["done", "done"], timeout=180,
                   what="both jobs done")
        strip = self.app.execute("return window.__strip;")
        self.assertTrue(any(t.startswith("Rendering · step ") and " / " in t for t in strip), strip)
        self.assertTrue(text_of(self.app, "prog-text").startswith("Done · 00:"), text_of(self.app, "prog-text"))
        self.assertEqual(text_of(self.app, "queue-n"), "0")
        wait_until(lambda: self.app.execute("const i = document.getElementById('out-image');"
                                            "return !i.hidden && i.complete && i.naturalWidth > 0;"),
                   what="the picture in the result pane")
        self.assertTrue(text_of(self.app, "result-tag").startswith("Result · Zorv_"))

        pngs = self.world.outputs("*.png")
        self.assertEqual(len(pngs), 2, pngs)
        for png in pngs:
            with open(png + ".zorv.json", encoding="utf-8") as f:
                recipe = json.load(f)
            self.assertEqual((recipe["provider"], recipe["prompt"], recipe["seed"]), ("native", "a lighthouse at dusk", None))
            self.assertIsInstance(recipe["elapsed"], int)

        rows = queue_rows(self.app)
        self.assertGreater(rows[0]["id"], rows[1]["id"])  # newest first
        for row in rows:
            self.assertRegex(row["time"], r"^\d\d:\d\d$")
            self.assertIn("a lighthouse at dusk", row["text"])
        click(self.app, '#nav a[data-page="queue"]')

    def test_2_a_video_job_cancelled_mid_run_ends_cancelled_without_a_file(self):
        wait_for_studio(self.app, timeout=60)
        wait_until(lambda: text_of(self.app, "queue-n") == "0", timeout=180, what="earlier jobs to end")
        open_generate(self.app)
        click(self.app, '#mode-bar [data-kind="Text to Video"]')
        choose(self.app, "native-model", "wan-2.2")
        choose(self.app, "native-quality", "best")
        choose(self.app, "native-length", "121")
        type_keys(self.app, "#prompt", "waves rolling onto a beach")
        before = self.world.outputs("*.mp4")
        self.app.execute(WATCH_STRIP)
        self.app.execute("document.getElementById('generate').scrollIntoView({block: 'center'});")
        click(self.app, "#generate")
        wait_until(lambda: any(t.startswith("Rendering · step ") for t in self.app.execute("return window.__strip;")),
                   timeout=120, what="the video job to render")
        self.app.execute("document.getElementById('cancel').scrollIntoView({block: 'center'});")
        click(self.app, "#cancel")
        wait_until(lambda: text_of(self.app, "prog-text") == "Cancelled", timeout=60, what="the cancel")
        self.assertEqual(queue_rows(self.app)[0]["status"], "cancelled")
        self.assertTrue(self.app.execute("return document.getElementById('cancel').hidden;"))
        self.assertEqual(self.world.outputs("*.mp4"), before)
