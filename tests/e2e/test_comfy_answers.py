"""ComfyUI jobs whose engine answers what the studio cannot use, against the ComfyUI stand-in: a server
fault on the prompt and a result outside the output folder each end in one plain sentence, and every
failed job shows its time in the Queue; a finished prompt whose history cannot be read keeps the output
its messages announced; a prompt never started shows its wait, and after a minute says so; an error
about a node, refused with the prompt or reported while it ran, names that node by title and id."""

import os

import re

from frame_support import click, text_of, wait_for_studio
from shared_fixtures import needs_fixtures
from test_comfy_generate import DaylightProgram, standin
from test_generate_jobs import queue_rows
from webdriver import wait_until

WAITED = r"^Queued · \d+:\d\d$"


def refusal(kind, message, details):
    """ComfyUI's answer to a prompt whose KSampler (#3) fails validation."""
    return {"error": {"type": "prompt_outputs_failed_validation", "message": "Prompt outputs failed validation",
                      "details": "", "extra_info": {}},
            "node_errors": {"3": {"errors": [{"type": kind, "message": message, "details": details,
                                              "extra_info": {}}],
                                  "dependent_outputs": ["9"], "class_type": "KSampler"}}}


@needs_fixtures
class ComfyAnswers(DaylightProgram):
    def run_job(self, mode, **options):
        """Runs one job with the stand-in in `mode`; answers its row once it ended."""
        standin("/standin/prompts", {"mode": mode, **options})
        before = len(queue_rows(self.app))
        self.app.execute("if (!window.__outputs) window.addEventListener('zorv:output',"
                         " e => window.__outputs.push(e.detail.path)); window.__outputs = [];")
        click(self.app, "#generate")
        wait_until(lambda: len(queue_rows(self.app)) == before + 1
                   and queue_rows(self.app)[0]["status"] in ("failed", "done"), timeout=60, what=f"the job on {mode}")
        return queue_rows(self.app)[0]

    def test_1_each_answer_it_cannot_use_ends_the_job_in_one_sentence(self):
        wait_for_studio(self.app, timeout=60)
        for mode, sentence in (
            ("server_error", "ComfyUI failed to take the prompt. Open Settings, check the engine log."),
            ("outside", "The engine reported a result outside the output folder."),
        ):
            with self.subTest(mode=mode):
                self.assertEqual(self.run_job(mode)["status"], "failed")
                self.assertEqual(text_of(self.app, "error"), sentence)
                self.assertRegex(queue_rows(self.app)[0]["time"], r"^\d\d:\d\d$")
                self.assertEqual(self.app.execute("return window.__outputs;"), [])
        standin("/standin/prompts", {"mode": "run"})

    def test_2_a_finished_prompt_whose_history_cannot_be_read_keeps_the_output_its_messages_announced(self):
        wait_for_studio(self.app, timeout=60)
        self.assertEqual(self.run_job("unreadable_history")["status"], "done")
        (path,) = self.app.execute("return window.__outputs;")
        self.assertTrue(os.path.isfile(path) and os.path.isfile(path + ".zorv.json"), path)
        standin("/standin/prompts", {"mode": "run"})

    def test_3_a_prompt_never_started_shows_its_wait_and_after_a_minute_says_so(self):
        wait_for_studio(self.app, timeout=60)
        standin("/standin/prompts", {"mode": "hold"})
        click(self.app, "#generate")
        wait_until(lambda: re.match(WAITED, text_of(self.app, "prog-text") or ""), timeout=60,
                   what="the wait counted")
        self.assertEqual(text_of(self.app, "prog-eta"), "")
        wait_until(lambda: text_of(self.app, "prog-eta") == "ComfyUI has not started this prompt yet.", timeout=120,
                   what="the prompt said not started")
        self.assertRegex(text_of(self.app, "prog-text"), r"^Queued · 1:\d\d$")
        click(self.app, "#cancel")
        wait_until(lambda: queue_rows(self.app)[0]["status"] == "cancelled", timeout=60, what="the cancel")
        standin("/standin/prompts", {"mode": "run"})

    def test_4_an_error_about_a_node_names_its_title_and_id(self):
        wait_for_studio(self.app, timeout=60)
        shapes = "mat1 and mat2 shapes cannot be multiplied (154x2048 and 768x320)"
        for mode, options, sentence in (
            ("refuse", {"answer": refusal("value_not_in_list", "Value not in list", "sampler_name: 'eulr' not in ['euler', 'dpmpp_2m']")},
             "Prompt outputs failed validation — KSampler #3: Value not in list "
             "(sampler_name: 'eulr' not in ['euler', 'dpmpp_2m'])"),
            ("refuse", {"answer": refusal("required_input_missing", "Required input is missing", "seed")},
             "Prompt outputs failed validation — KSampler #3: Required input is missing (seed)"),
            # Over the socket, and from the history when the socket carried nothing of it.
            ("error", {"message": shapes}, f"KSampler #3: {shapes}"),
            ("quiet_error", {"message": shapes}, f"KSampler #3: {shapes}"),
        ):
            with self.subTest(mode=mode, sentence=sentence):
                self.assertEqual(self.run_job(mode, **options)["status"], "failed")
                self.assertEqual(text_of(self.app, "error"), sentence)
        standin("/standin/prompts", {"mode": "run"})
