"""Jobs on the bundled engine behind a proxy that spoils one of its answers (misbehaving_engine.py): a
result named outside the output folder fails the job and nothing is announced; an answer the page cannot
read, a slow one or one too large fails the job in one sentence and cancels it at the engine, which
stays up and leaves no file; and a wall clock moved an hour either way while the engine starts and a
job runs changes neither the limit nor the time the job took."""

import glob
import json
import os
import re

from frame_support import click, text_of, wait_for_studio
from generate_support import choose, open_generate
from harness import BINARY, ROOT, ProgramTestCase, World
from test_generate_jobs import WATCH_STRIP, engine_pid, queue_rows, type_keys
from webdriver import wait_until

OUTSIDE = "The engine reported a result outside the output folder."
UNREADABLE = "The engine sent an answer the studio cannot read."
# What each spoiled answer to a running job's state reads as.
SPOILED_SENTENCES = [
    ("html", UNREADABLE),
    ("cut", UNREADABLE),
    ("null", UNREADABLE),
    ("state", UNREADABLE),
    ("large", "The engine's answer is larger than the 1 MiB the studio accepts."),
    ("error500", "The engine reported an error: The model ran out of video memory."),
    ("redirect", "The engine answered with a redirect instead of the job's state."),
]


class SpoiledEngineWorld(World):
    def __init__(self):
        super().__init__()
        self.rule = os.path.join(self.root, "engine-rule.json")
        self.hold = os.path.join(self.root, "engine-hold")

    def env(self):
        env = super().env()
        env.update(ZORV_ENGINE_SCRIPT=os.path.join(ROOT, "tests", "e2e", "misbehaving_engine.py"),
                   ZORV_PYTHON="/usr/bin/python3", ZORV_TEST_ENGINE_RULE=self.rule, ZORV_TEST_ENGINE_HOLD=self.hold)
        return env

    def engine_log(self):
        try:
            with open(os.path.join(self.home, "logs", "native-engine.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def partials(self):
        return glob.glob(os.path.join(self.engine_output, "**", ".*.part"), recursive=True)


class SpoiledEngineCase(ProgramTestCase):
    """The studio on the spoiling engine, with the page's actions of these tests."""

    world_class = SpoiledEngineWorld

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app, timeout=60)
        cls.app.execute("window.__outputs = [];"
                        "window.addEventListener('zorv:output', e => window.__outputs.push(e.detail.path));")

    def spoil(self, rule):
        with open(self.world.rule, "w", encoding="utf-8") as f:
            json.dump(rule, f)

    def wait_spoiled(self):
        wait_until(lambda: os.path.exists(self.world.rule + ".used"), timeout=180, what="the spoiled answer")
        os.remove(self.world.rule + ".used")

    def press_generate(self, prompt, video=False):
        """Queues a draft picture, or the longest video, once earlier jobs ended; answers the rows before it."""
        wait_until(lambda: text_of(self.app, "queue-n") == "0", timeout=180, what="earlier jobs to end")
        open_generate(self.app)
        mode = "Text to Video" if video else "Text to Image"
        click(self.app, f'#mode-bar [data-kind="{mode}"]')
        if video:
            choose(self.app, "native-model", "wan-2.2")
            choose(self.app, "native-length", "121")
        choose(self.app, "native-quality", "best" if video else "draft")
        type_keys(self.app, "#prompt", prompt)
        rows = len(queue_rows(self.app))
        self.app.execute("document.getElementById('generate').scrollIntoView({block: 'center'});")
        click(self.app, "#generate")
        wait_until(lambda: len(queue_rows(self.app)) == rows + 1, what="the job in the queue")
        return rows

    def wait_failed(self):
        return wait_until(lambda: (lambda r: r if r["status"] in ("failed", "done") else None)(queue_rows(self.app)[0]),
                          timeout=180, what="the job to end")



class SpoiledEngineAnswers(SpoiledEngineCase):
    def test_a_result_named_outside_the_output_folder_fails_the_job_and_nothing_is_announced(self):
        os.symlink("/etc/passwd", os.path.join(self.world.engine_output, "passwd.png"))
        for files in (["../../../../etc/passwd"], ["/etc/passwd"], ["passwd.png"], ["missing.png"]):
            with self.subTest(files=files):
                self.spoil({"when": "done", "answer": "files", "files": files})
                self.press_generate("a lighthouse at dusk")
                row = self.wait_failed()
                self.assertEqual(row["status"], "failed")
                self.assertEqual(text_of(self.app, "error"), OUTSIDE)
                self.assertEqual(self.app.execute("return window.__outputs;"), [])
                self.assertEqual(text_of(self.app, "prog-text"), "Failed")
                self.assertTrue(self.app.execute("return document.getElementById('out-image').hidden;"))

    def ended_jobs(self):
        return len(re.findall(r" job \w+ (?:cancelled|done)", self.world.engine_log()))

    def assert_given_up(self, sentence, engine, before, ended):
        """The job failed with the sentence; the engine, still the same one, ended it (cancelled, or done
        before the cancel came, its video then removed) and no file of it is left."""
        row = self.wait_failed()
        self.assertEqual((row["status"], text_of(self.app, "error")), ("failed", sentence))
        self.assertRegex(row["time"], r"^\d\d:\d\d$")
        wait_until(lambda: self.ended_jobs() == ended + 1, timeout=30, what="the engine to end the job")
        self.assertEqual(engine_pid(self.world), engine)
        self.assertEqual((self.world.outputs("*.mp4"), self.world.partials()), (before, []))

    def test_an_answer_given_up_on_is_one_sentence_and_the_job_is_cancelled_at_the_engine(self):
        for answer, sentence in SPOILED_SENTENCES + [("trickle", "The engine stopped answering during the render.")]:
            with self.subTest(answer=answer):
                before, ended = self.world.outputs("*.mp4"), self.ended_jobs()
                self.spoil({"when": "running", "answer": answer})
                self.press_generate(f"waves, answered with {answer}", video=True)
                self.wait_spoiled()
                self.assert_given_up(sentence, engine_pid(self.world), before, ended)

    def test_a_job_whose_last_answer_is_unreadable_leaves_no_file(self):
        before = self.world.outputs("*.png")
        self.spoil({"when": "done", "answer": "html"})
        self.press_generate("a pier at noon")
        self.wait_spoiled()
        row = self.wait_failed()
        self.assertEqual((row["status"], text_of(self.app, "error")), ("failed", UNREADABLE))
        wait_until(lambda: self.world.outputs("*.png") == before, timeout=30, what="the finished picture removed")
        self.assertEqual(self.app.execute("return window.__outputs;"), [])


class FakedClockWorld(SpoiledEngineWorld):
    def __init__(self):
        super().__init__()
        self.clock = os.path.join(self.root, "clock-offset")
        self.set_clock("+0")

    def set_clock(self, offset):
        with open(self.clock + ".new", "w", encoding="utf-8") as f:
            f.write(offset + "\n")
        os.replace(self.clock + ".new", self.clock)

    def env(self):
        env = super().env()
        env.update(ZORV_PROGRAM=BINARY, FAKED_CLOCK_FILE=self.clock)
        return env


LOADING = re.compile(r"^Loading Zorv Engine · (-?\d+) s$")


class WallClockMovedDuringJobs(SpoiledEngineCase):
    """The program's wall clock moves an hour forward while the engine starts, and back an hour while
    the next job waits for it: the start is not given up, its count runs on, the time each job took is
    right in its recipe, on the strip and in the Queue."""

    world_class = FakedClockWorld
    program = os.path.join(ROOT, "tests", "e2e", "faked_clock_program.sh")

    def loading_counts(self):
        return [int(m.group(1)) for m in (LOADING.match(t) for t in self.app.execute("return window.__strip;")) if m]

    def test_the_clock_moved_an_hour_each_way_neither_ends_a_start_nor_counts_in_a_job(self):
        for offset in ("+3600", "+0"):
            with self.subTest(offset=offset):
                with open(self.world.hold, "w", encoding="utf-8"):
                    pass
                self.app.execute(WATCH_STRIP)
                before = set(self.world.outputs("*.png"))
                self.press_generate(f"a lighthouse, clock {offset}")
                wait_until(lambda: len(self.loading_counts()) >= 2, timeout=120, what="the engine loading")
                self.world.set_clock(offset)
                seen = len(self.loading_counts())
                wait_until(lambda: len(self.loading_counts()) >= seen + 3, timeout=60, what="the count after the move")
                counts = self.loading_counts()
                self.assertEqual(counts, sorted(counts))
                self.assertTrue(0 <= counts[0] and counts[-1] < 120, counts)
                self.assertEqual(queue_rows(self.app)[0]["status"], "running")
                os.remove(self.world.hold)

                row = self.wait_failed()
                self.assertEqual(row["status"], "done", text_of(self.app, "error"))
                self.assertRegex(row["time"], r"^0[0-2]:\d\d$")
                self.assertRegex(text_of(self.app, "prog-text"), r"^Done · 0[0-2]:\d\d$")
                (png,) = set(self.world.outputs("*.png")) - before
                with open(png + ".zorv.json", encoding="utf-8") as f:
                    elapsed = json.load(f)["elapsed"]
                self.assertTrue(0 <= elapsed < 180, elapsed)

