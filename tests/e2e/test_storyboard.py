"""The Storyboard page: on the ComfyUI stand-in, three shots render through the queue and join into
one film; a failing shot leaves the run unjoined until it renders again; an engine killed mid-run fails
its shot alone, the others render on the restarted engine, and a new run renders only the lost shot; a
join whose ffmpeg is killed says so and joins at the next press; a double click or a press during the
join makes one film; an engine killed between jobs is said gone, its restart shown, and the board
says to render again. In the standalone mode the page refuses with its reason."""

import glob
import json
import os
import signal
import unittest

from bundled_engine import StudioOnBundledEngine, probe
from engine_lost_texts import ENGINE_LOST
from frame_support import click, settle, text_of, wait_for_studio
from generate_support import drop_file
from harness import ARTIFACTS
from program_ffmpeg import program_ffmpeg_held
from shared_fixtures import FIXTURES, default_workflow, needs_fixtures
from test_comfy_generate import standin
from test_comfy_start import ComfyProgram
from test_double_presses import Presses
from test_generate_jobs import queue_rows, type_keys
from webdriver import wait_until

VIDEO_FOLDER = "02 Video"
STANDALONE = ("Storyboards render on the ComfyUI engine, which the standalone Zorv Engine mode does not start. "
              "Render the shots one by one on the Generate page instead.")


def video_workflow():
    """The saved default workflow ending in a clip: its decoded images made into a video and saved."""
    wf = default_workflow()
    save = next(n for n in wf["nodes"] if n["id"] == 9)
    save.update(type="SaveVideo", inputs=[{"name": "video", "type": "VIDEO", "link": 10}],
                widgets_values=["video/ComfyUI", "auto", "auto"])
    wf["nodes"].append({"id": 10, "type": "CreateVideo", "pos": [0, 0], "mode": 0,
                        "inputs": [{"name": "images", "type": "IMAGE", "link": 9}],
                        "outputs": [{"name": "VIDEO", "type": "VIDEO", "links": [10]}], "widgets_values": [24]})
    wf["links"] = [l for l in wf["links"] if l[0] != 9] + [[9, 8, 0, 10, 0, "IMAGE"], [10, 10, 0, 9, 0, "VIDEO"]]
    wf["last_node_id"], wf["last_link_id"] = 10, 10
    return wf


def shot_rows(app):
    return app.execute("return [...document.querySelectorAll('#sb-shots .sb-shot')].map(r => ({"
                       "number: r.querySelector('.sb-num').textContent, state: r.querySelector('.sb-state').textContent,"
                       "marked: r.className}));")


@needs_fixtures
class StoryboardOnComfy(Presses, ComfyProgram):
    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        with open(cls.standin_file(world), "w") as f:
            json.dump({"object_info_file": os.path.join(FIXTURES, "object_info.merged.json")}, f)
        workflows = os.path.join(world.backend, "ComfyUI", "user", "default", "workflows")
        os.remove(os.path.join(workflows, "01 Image", "Zorv_Still.json"))
        with open(os.path.join(workflows, "01 Image", "Daylight.json"), "w", encoding="utf-8") as f:
            json.dump(default_workflow(), f)
        folder = os.path.join(workflows, VIDEO_FOLDER)
        os.makedirs(folder)
        with open(os.path.join(folder, "Harbour_Clip.json"), "w", encoding="utf-8") as f:
            json.dump(video_workflow(), f)
        with open(os.path.join(world.home, "presets", "presets.json"), "w") as f:
            json.dump({"folders": ["01 Image", VIDEO_FOLDER]}, f)

    def setUp(self):
        wait_for_studio(self.app, timeout=60)
        click(self.app, '#nav a[data-page="storyboard"]')
        wait_until(lambda: self.app.execute("return document.getElementById('storyboard').classList.contains('on');"),
                   what="the Storyboard page")

    def plan(self, name, prompts):
        type_keys(self.app, "#sb-name", name)
        while len(shot_rows(self.app)) < len(prompts):
            click(self.app, "#sb-add")
        for i, prompt in enumerate(prompts, 1):
            type_keys(self.app, f"#sb-shots .sb-shot:nth-child({i}) .sb-prompt", prompt)

    def joined_films(self):
        return sorted(glob.glob(os.path.join(self.world.engine_output, "storyboards", "*.mp4")))

    def test_1_three_shots_render_in_order_and_join_into_one_film(self):
        options = self.app.execute("return [...document.querySelectorAll('#sb-preset option')].map(o => o.textContent);")
        self.assertEqual(options, ["Harbour Clip  · text to video"])
        self.assertEqual(len(shot_rows(self.app)), 2)
        # One safe name for the run's shots folder and its film, whatever the typed name holds.
        self.plan("Harbour walk: é/b", ["dawn over the harbour", "gulls above the pier", "a ferry leaves"])
        self.app.execute("const b = document.getElementById('sb-render'); b.click(); b.click();")
        self.assertEqual(text_of(self.app, "sb-status"),
                         "These shots are already in the queue; wait for them to finish before rendering again.")
        self.assertEqual(self.app.execute("return document.querySelectorAll('#queue-list .queue-row').length;"), 3)
        status = wait_until(lambda: (lambda t: t if t.startswith('"Harbour walk: é/b" is ready: ') else None)(
            text_of(self.app, "sb-status")), timeout=120, what="the joined film")
        films = self.joined_films()
        self.assertEqual(len(films), 1, films)
        film = films[0]
        self.assertEqual(status, f'"Harbour walk: é/b" is ready: {os.path.basename(film)}')
        self.assertRegex(os.path.basename(film), r"^Harbour_walk_b_\d+\.mp4$")
        self.assertAlmostEqual(probe(film)["duration"], 3.0, delta=0.3)
        self.assertEqual(probe(film)["fps"], 24)  # the shots' own rate, with no gap at a seam
        # Each shot saved under the run's folder with its number in shot order.
        shots = sorted(glob.glob(os.path.join(self.world.engine_output, "storyboards", "*", "shot_*.mp4")))
        self.assertEqual([os.path.basename(s)[:7] for s in shots], ["shot_01", "shot_02", "shot_03"])
        self.assertEqual({os.path.basename(os.path.dirname(s)) for s in shots}, {"Harbour_walk_b"})
        posted = [r["json"]["prompt"] for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"]
        self.assertEqual([p["6"]["inputs"]["text"] for p in posted[-3:]],
                         ["dawn over the harbour", "gulls above the pier", "a ferry leaves"])
        self.assertEqual([r["state"] for r in shot_rows(self.app)], ["done"] * 3)
        self.assertEqual(self.app.execute("return decodeURIComponent(document.getElementById('out-video').src)"
                                          ".endsWith('/storyboards/' + arguments[0]);"
                                          , os.path.basename(film)), True)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "StoryboardOnComfy.joined.png"))

    def test_2_a_failed_shot_leaves_the_run_unjoined_and_a_new_run_counts_afresh(self):
        before = self.joined_films()
        standin("/standin/prompts", {"mode": "run", "fail_matching": "the storm breaks", "message": "Sampler fault"})
        self.plan("Sequence 01", ["calm sea", "the storm breaks", "rainbow"])
        click(self.app, "#sb-render")
        expected = '"Sequence 01": 2 of 3 shots rendered, 1 failed. Fix the failed shots and render again to join.'
        wait_until(lambda: text_of(self.app, "sb-status") == expected, timeout=120, what="the partial run")
        self.assertEqual([r["state"] for r in shot_rows(self.app)], ["done", "failed", "done"])
        self.assertIn("failed", shot_rows(self.app)[1]["marked"])
        self.assertEqual(self.joined_films(), before)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "StoryboardOnComfy.failed_shot.png"))

        # The fixed shot renders again: the new run has no failures of the old one and joins.
        standin("/standin/prompts", {"mode": "run"})
        type_keys(self.app, "#sb-shots .sb-shot:nth-child(2) .sb-prompt", "the storm passes")
        click(self.app, "#sb-render")
        wait_until(lambda: text_of(self.app, "sb-status").startswith('"Sequence 01" is ready: '), timeout=120,
                   what="the second run to join")
        self.assertEqual(len(self.joined_films()), len(before) + 1)

    def test_3_an_engine_lost_mid_run_fails_its_shot_alone_and_a_new_run_renders_only_that_shot(self):
        before = self.joined_films()
        standin("/standin/prompts", {"mode": "hold"})
        self.plan("Lost run", ["a quiet pier", "the tide comes in", "night falls"])
        click(self.app, "#sb-render")
        wait_until(lambda: standin("/standin/state")["held"], timeout=30, what="the first shot held by the engine")
        os.kill(standin("/standin/state")["pid"], signal.SIGKILL)

        # The lost shot fails; the run's other shots wait for the restarted engine and render there.
        lost = f'"Lost run": 2 of 3 shots rendered, 1 failed. {ENGINE_LOST["storyboard"]}'
        wait_until(lambda: text_of(self.app, "sb-status") == lost, timeout=120,
                   what="the other shots rendered on the restarted engine")
        self.assertEqual([r["state"] for r in shot_rows(self.app)], ["failed", "done", "done"])
        self.assertEqual([r["status"] for r in queue_rows(self.app)[:3]], ["done", "done", "failed"])
        self.assertEqual(text_of(self.app, "engine-state"), "Ready")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "StoryboardOnComfy.engine_lost.png"))
        self.assertEqual(self.joined_films(), before)
        output = self.world.engine_output
        hidden = [p for p in glob.glob(os.path.join(output, "**", ".*"), recursive=True) if os.path.isfile(p)]
        self.assertEqual(hidden, [])

        # Render again: only the shot without a clip is posted, and the run joins.
        posted = len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"])
        click(self.app, "#sb-render")
        wait_until(lambda: text_of(self.app, "sb-status").startswith('"Lost run" is ready: '), timeout=120,
                   what="the new run to join")
        self.assertEqual(len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"]), posted + 1)
        self.assertEqual([r["state"] for r in shot_rows(self.app)], ["done"] * 3)
        self.assertEqual(len(self.joined_films()), len(before) + 1)

    def joined_once_more(self, name, films):
        """Waits for the board's film and for no join to run any more; answers the films made since."""
        wait_until(lambda: text_of(self.app, "sb-status").startswith(f'"{name}" is ready: ')
                   and len(self.joined_films()) > len(films)
                   and glob.glob(os.path.join(self.world.engine_output, "storyboards", ".*")) == [],
                   timeout=120, what="the join to end")
        return sorted(set(self.joined_films()) - set(films))

    def test_4_a_double_click_or_a_press_during_the_join_makes_one_film(self):
        self.plan("Twice", ["a red door", "a blue door", "a green door"])
        films = self.joined_films()
        click(self.app, "#sb-render")
        films += self.joined_once_more("Twice", films)
        posted = len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"])

        # The board is rendered: a real double click joins it once, both presses reaching the page while
        # the join the first began is held at work.
        self.app.execute("window.__renderPresses = 0; window.addEventListener('click', (e) => {"
                         " if (e.target.closest('#sb-render')) window.__renderPresses++; }, true);")
        with program_ffmpeg_held(self.world, "shot_00") as held:
            self.x_double_click("#sb-render")
            held.wait()
            wait_until(lambda: self.app.execute("return window.__renderPresses;") == 2, what="both presses")
            held.release()
            made = self.joined_once_more("Twice", films)
        self.assertEqual(len(made), 1, made)
        films += made

        # A press, and another 0.6 s later while the join is held at work: the second says so.
        with program_ffmpeg_held(self.world, "shot_00") as held:
            click(self.app, "#sb-render")
            held.wait()
            x, y = self.centre("#sb-render")
            self.app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
                "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                "actions": [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
                            {"type": "pause", "duration": 600},
                            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})
            self.app._call("DELETE", "/actions")  # noqa: SLF001
            self.assertEqual(text_of(self.app, "sb-status"),
                             '"Twice" is being joined into its film; wait for it before rendering again.')
            held.release()
            made = self.joined_once_more("Twice", films)
        self.assertEqual(len(made), 1, made)
        self.assertEqual(len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"]), posted)

    def test_5_an_engine_killed_between_jobs_is_said_gone_and_the_board_says_to_render_again(self):
        self.plan("Gone", ["a lamp", "a chair", "a table"])
        rows = len(queue_rows(self.app))
        os.kill(standin("/standin/state")["pid"], signal.SIGKILL)
        # A board and a Generate job pressed at once on the dead engine.
        click(self.app, "#sb-render")
        click(self.app, '#nav a[data-page="generate"]')
        click(self.app, "#generate")
        wait_until(lambda: any(r["status"] == "failed" for r in queue_rows(self.app)[:4]), timeout=30,
                   what="the first job to fail")
        self.assertEqual(text_of(self.app, "error"), ENGINE_LOST["comfyGone"])
        self.assertNotIn("error sending request", " ".join(r["text"] for r in queue_rows(self.app)))
        wait_until(lambda: text_of(self.app, "engine-state") in ("Off", "Restarting"), timeout=10,
                   what="the engine state to follow")

        # Only the job that found the engine gone failed; the others render once it is back.
        advice = f'"Gone": 2 of 3 shots rendered, 1 failed. {ENGINE_LOST["storyboard"]}'
        wait_until(lambda: text_of(self.app, "sb-status") == advice, timeout=120, what="the board's advice")
        wait_until(lambda: len(queue_rows(self.app)) == rows + 4
                   and sorted(r["status"] for r in queue_rows(self.app)[:4]) == ["done", "done", "done", "failed"],
                   timeout=120, what="the other jobs rendered on the restarted engine")
        self.assertEqual([r["state"] for r in shot_rows(self.app)], ["failed", "done", "done"])
        wait_until(lambda: text_of(self.app, "engine-state") == "Ready", timeout=30, what="the engine back")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "StoryboardOnComfy.engine_gone.png"))

    def test_6_a_join_whose_ffmpeg_is_killed_says_so_leaves_no_film_and_joins_at_the_next_press(self):
        before = self.joined_films()
        self.plan("Killed join", ["low tide", "high tide", "the lamps are lit"])
        # The join's scratch copies count from nought: shot 2 is written to shot_001.mp4.
        with program_ffmpeg_held(self.world, "shot_001.mp4") as held:
            click(self.app, "#sb-render")
            held.wait(timeout=240)
            held.kill()
            wait_until(lambda: text_of(self.app, "sb-status").startswith("Join failed"), timeout=60,
                       what="the join to fail")
        self.assertEqual(text_of(self.app, "sb-status"), "Join failed: shot 2: ffmpeg stopped before it finished (killed)")
        self.assertEqual([r["state"] for r in shot_rows(self.app)], ["done"] * 3)
        self.assertEqual(self.joined_films(), before)
        storyboards = os.path.join(self.world.engine_output, "storyboards")
        self.assertEqual(glob.glob(os.path.join(storyboards, ".*")), [])  # no half-joined film, no scratch shots
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "StoryboardOnComfy.join_killed.png"))

        # Every shot has its clip: the next press joins them without posting a prompt.
        posted = len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"])
        click(self.app, "#sb-render")
        wait_until(lambda: text_of(self.app, "sb-status").startswith('"Killed join" is ready: '), timeout=240,
                   what="the join at the next press")
        self.assertEqual(len([r for r in standin("/standin/state")["requests"] if r["path"] == "/prompt"]), posted)
        self.assertEqual(len(self.joined_films()), len(before) + 1)


class StoryboardStandalone(StudioOnBundledEngine):
    def test_the_standalone_mode_says_why_as_the_page_opens_and_refuses_a_text_file_as_a_shot(self):
        self.show("storyboard")
        self.assertEqual(text_of(self.app, "sb-status"), STANDALONE)
        self.assertEqual(self.app.execute("return ['sb-render', 'sb-preset'].map(id => document.getElementById(id).disabled);"),
                         [True, True])
        type_keys(self.app, "#sb-shots .sb-shot:nth-child(1) .sb-prompt", "a quiet street")
        drop_file(self.app, "#sb-shots .sb-shot:nth-child(1) .sb-image", "notes.txt", "text/plain")
        wait_until(lambda: text_of(self.app, "sb-status") ==
                   "notes.txt is not a picture that can be read; use a PNG, JPEG or WebP image.", what="the text file refused")
        self.assertIsNone(self.app.execute("return document.querySelector('#sb-shots .sb-image img');"))
        self.assertEqual(self.app.execute("return document.querySelectorAll('#queue-list .queue-row').length;"), 0)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "StoryboardStandalone.opened.png"))


if __name__ == "__main__":
    unittest.main()
