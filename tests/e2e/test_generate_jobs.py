"""Rendering from the Generate page on the bundled standalone engine: a prompt typed and Generate clicked
ends as a picture in the result pane, a PNG and its recipe in the output folder and a done row on the
Queue page; a second press while rendering queues behind the first; a video job cancelled mid-run
ends "Cancelled" and leaves no file; an engine killed mid-render is said in words, shown stopped in the foot,
leaves no partial file and comes back with the next job; one that hangs is lost the same way and its
late work never lands; one killed while its ffmpeg writes leaves no process of its group; one that ends
while starting is told at once and starts again with the next press."""

import glob
import json
import os
import signal

from engine_lost_texts import ENGINE_LOST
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


# The error box's sentence and the words it quotes apart from it, if any.
ERROR_PARTS = """
const box = document.getElementById('error'), quoted = box.querySelector('.quoted-words');
return [box.firstChild ? box.firstChild.textContent : '', ...(quoted ? [quoted.textContent] : [])];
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


def engine_pid(world, marker=None):
    """The engine the program started for this world: the process running its server.py with `marker`
    (the world's engine output folder unless given) among its arguments."""
    marker = (marker or world.engine_output).encode()
    for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
        try:
            with open(cmdline, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if any(a.endswith(b"server.py") for a in args) and marker in args:
            return int(cmdline.split("/")[2])
    return None


def engine_group(world):
    """The process group of the engine the program started for this world (it runs with its own group)."""
    pid = engine_pid(world)
    return None if pid is None else os.getpgid(pid)


def group_members(group):
    """The processes still in a process group (zombies left out)."""
    members = []
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat, encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z" and int(fields[2]) == group:
            members.append(int(stat.split("/")[2]))
    return members


class GenerateJobs(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        # The bundled engine, where the product folder keeps it, run by Debian's python3.
        os.symlink(os.path.join(ROOT, "engine"), os.path.join(world.home, "engine"))
        os.makedirs(os.path.join(world.backend, "runtime", "bin"))
        os.symlink("/usr/bin/python3", os.path.join(world.backend, "runtime", "bin", "python3"))

    def start_long_video(self, prompt):
        """Once earlier jobs end, queues the longest video the page offers, watching the progress strip;
        answers the videos on disk before it."""
        wait_for_studio(self.app, timeout=60)
        wait_until(lambda: text_of(self.app, "queue-n") == "0", timeout=180, what="earlier jobs to end")
        open_generate(self.app)
        click(self.app, '#mode-bar [data-kind="Text to Video"]')
        choose(self.app, "native-model", "wan-2.2")
        choose(self.app, "native-quality", "best")
        choose(self.app, "native-length", "121")
        type_keys(self.app, "#prompt", prompt)
        before = self.world.outputs("*.mp4")
        self.app.execute(WATCH_STRIP)
        self.app.execute("document.getElementById('generate').scrollIntoView({block: 'center'});")
        click(self.app, "#generate")
        return before

    def test_1_a_prompt_renders_and_a_second_press_queues_behind_it(self):
        wait_for_studio(self.app, timeout=60)
        self.app.execute(WATCH_STRIP)
        type_keys(self.app, "#prompt", "a lighthouse at dusk")
        click(self.app, "#generate")
        # The press asks the battery state before it queues; a second press in that moment is the same
        # press, so the second one waits until the first job is in the queue.
        wait_until(lambda: text_of(self.app, "queue-n") == "1", what="the first job in the queue")
        click(self.app, "#generate")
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
        before = self.start_long_video("waves rolling onto a beach")
        wait_until(lambda: any(t.startswith("Rendering · step ") for t in self.app.execute("return window.__strip;")),
                   timeout=120, what="the video job to render")
        self.app.execute("document.getElementById('cancel').scrollIntoView({block: 'center'});")
        click(self.app, "#cancel")
        wait_until(lambda: text_of(self.app, "prog-text") == "Cancelled", timeout=60, what="the cancel")
        self.assertEqual(queue_rows(self.app)[0]["status"], "cancelled")
        self.assertTrue(self.app.execute("return document.getElementById('cancel').hidden;"))
        self.assertEqual(self.world.outputs("*.mp4"), before)

    def test_3_an_engine_killed_mid_render_is_said_in_words_and_leaves_no_partial_file(self):
        before = self.start_long_video("a storm over the harbour")
        partial = wait_until(lambda: glob.glob(os.path.join(self.world.engine_output, "**", ".*.mp4.part"),
                                                recursive=True), timeout=120, what="the engine writing its video")
        # The job's own folder, in the folder of the engine's start.
        work = os.path.join(self.world.backend, "engine-work")
        self.assertEqual(len(os.listdir(work)), 1)
        os.killpg(engine_group(self.world), signal.SIGKILL)

        wait_until(lambda: text_of(self.app, "error") == ENGINE_LOST["standalone"], timeout=30,
                   what="the loss said in words")
        self.assertTrue(self.app.execute("return !document.getElementById('error').hidden;"))
        self.assertEqual(queue_rows(self.app)[0]["status"], "failed")
        self.assertEqual(text_of(self.app, "engine-state"), "Stopped")
        self.assertEqual(self.app.execute("return document.getElementById('chrome-engine').dataset.state;"), "off")
        self.assertFalse(any(os.path.exists(p) for p in partial), partial)
        self.assertEqual(self.world.outputs("*.mp4"), before)
        self.app.screenshot(os.path.join(ROOT, "tests", "artifacts", "e2e", "GenerateJobs.engine_lost.png"))

        self.next_job_renders_on_a_fresh_engine(before)
        self.assertEqual(os.listdir(work), [])  # the killed job's folder went with the next start

    def next_job_renders_on_a_fresh_engine(self, before):
        """The next job starts a fresh engine, the foot follows it, and its success ends the red line."""
        choose(self.app, "native-quality", "draft")
        choose(self.app, "native-length", "49")
        self.app.execute("document.getElementById('generate').scrollIntoView({block: 'center'});")
        click(self.app, "#generate")
        wait_until(lambda: queue_rows(self.app)[0]["status"] == "done", timeout=240, what="the next job done")
        self.assertEqual(text_of(self.app, "engine-state"), "Ready")
        self.assertEqual(len(self.world.outputs("*.mp4")), len(before) + 1)
        self.assertTrue(self.app.execute("return document.getElementById('error').hidden;"))

    def assert_lost_without_trace(self, group, before):
        """The job failed with the one sentence, the foot says stopped, and the engine left nothing:
        no process of its group, no partial file, no video from the abandoned job."""
        wait_until(lambda: text_of(self.app, "error") == ENGINE_LOST["standalone"], timeout=60,
                   what="the loss said in words")
        wait_until(lambda: queue_rows(self.app)[0]["status"] == "failed", what="the job's row failed")
        self.assertEqual(text_of(self.app, "engine-state"), "Stopped")
        wait_until(lambda: group_members(group) == [], timeout=30, what="the engine's whole group ended")
        partials = glob.glob(os.path.join(self.world.engine_output, "**", ".*.part"), recursive=True)
        self.assertEqual(partials, [])
        self.assertEqual(self.world.outputs("*.mp4"), before)

    def test_4_an_engine_that_hangs_mid_render_is_lost_in_words_and_its_late_work_never_lands(self):
        before = self.start_long_video("a lighthouse in fog")
        wait_until(lambda: any(t.startswith("Rendering · step ") for t in self.app.execute("return window.__strip;")),
                   timeout=120, what="the video job to render")
        server = engine_pid(self.world)
        group = os.getpgid(server)
        os.kill(server, signal.SIGSTOP)
        self.assert_lost_without_trace(group, before)
        # Continued after the program gave up on it: it was ended, so nothing of it answers or writes.
        try:
            os.kill(server, signal.SIGCONT)
        except ProcessLookupError:
            pass
        self.assertEqual(self.world.outputs("*.mp4"), before)
        self.next_job_renders_on_a_fresh_engine(before)

    def test_5_an_engine_killed_while_its_ffmpeg_writes_leaves_no_process_of_its_group(self):
        before = self.start_long_video("a harbour crane at night")
        wait_until(lambda: glob.glob(os.path.join(self.world.engine_output, "**", ".*.mp4.part"), recursive=True),
                   timeout=120, what="the engine's ffmpeg writing its video")
        server = engine_pid(self.world)
        group = os.getpgid(server)
        os.kill(server, signal.SIGKILL)  # the engine alone; the ffmpeg it started keeps its group
        self.assert_lost_without_trace(group, before)


class EngineEndingWhileStarting(ProgramTestCase):
    """An engine that ends before it is ready is told at once, with its log's last line, and the next
    press starts it again."""

    @classmethod
    def prepare_world(cls, world):
        # An engine that loads for a long while and never opens its port.
        os.makedirs(os.path.join(world.home, "engine"))
        with open(os.path.join(world.home, "engine", "server.py"), "w", encoding="utf-8") as f:
            f.write("import time\nprint('loading the weights', flush=True)\ntime.sleep(600)\n")
        os.makedirs(os.path.join(world.backend, "runtime", "bin"))
        os.symlink("/usr/bin/python3", os.path.join(world.backend, "runtime", "bin", "python3"))

    def press_generate_until_loading(self):
        self.app.execute(WATCH_STRIP)
        self.app.execute("document.getElementById('generate').scrollIntoView({block: 'center'});")
        click(self.app, "#generate")
        wait_until(lambda: any(t.startswith("Loading Zorv Engine") for t in self.app.execute("return window.__strip;")),
                   timeout=60, what="the engine loading")
        pid = wait_until(lambda: engine_pid(self.world, self.world.engine_output), timeout=30, what="the engine")
        log = os.path.join(self.world.home, "logs", "native-engine.log")
        wait_until(lambda: os.path.exists(log) and "loading the weights" in open(log, encoding="utf-8").read(),
                   timeout=30, what="the engine's first line in its log")
        return pid

    def test_an_engine_killed_while_starting_is_told_at_once_and_starts_again_with_the_next_press(self):
        wait_for_studio(self.app, timeout=60)
        type_keys(self.app, "#prompt", "a quiet pier")
        os.kill(self.press_generate_until_loading(), signal.SIGKILL)
        # The studio's sentence, and apart from it, as the engine's own words, its log's last line.
        told = [ENGINE_LOST["starting"], "loading the weights"]
        wait_until(lambda: self.app.execute(ERROR_PARTS) == told, timeout=60, what="the ended start told")
        self.app.screenshot(os.path.join(ROOT, "tests", "artifacts", "e2e", "EngineEndingWhileStarting.told.png"))
        wait_until(lambda: queue_rows(self.app)[0]["status"] == "failed", what="the job's row failed")
        self.assertEqual(text_of(self.app, "engine-state"), "Stopped")

        os.kill(self.press_generate_until_loading(), signal.SIGKILL)
        wait_until(lambda: [r["status"] for r in queue_rows(self.app)] == ["failed", "failed"], timeout=60,
                   what="the second start told")
