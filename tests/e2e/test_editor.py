"""The Editor page through the real program: import, placing, split, undo, ripple delete, the autosave
across a restart, playback keys, Save and Open, and the export with its review and progress."""

import json
import os
import subprocess
import unittest

from editor_support import (FPS, KEY, EditorTestCase, answer_open_dialog, answer_save_dialog, answer_save_dialog_in,
                            autosaved, dialog_windows, make_numbered_video, make_tone, send_keys, shown_frame)
from frame_support import app_log, click, settle, text_of
from keyboard_support import ESCAPE, press, type_text
from harness import ARTIFACTS, make_png
from program_ffmpeg import program_ffmpeg_held
from webdriver import wait_until


class EditorPage(EditorTestCase):
    @classmethod
    def prepare_world(cls, world):
        cls.video = os.path.join(world.elsewhere, "numbers.mp4")
        make_numbered_video(cls.video)
        cls.tone = os.path.join(world.elsewhere, "tone.wav")
        make_tone(cls.tone)
        cls.logo = os.path.join(world.elsewhere, "logo.png")
        make_png(cls.logo, "160x90", "orange")
        for name, text in (("clip.xyz", "hello\n"), ("notes.txt", "a render that is no media\n"),
                           ("broken.zorvedit", "<html><body>not a project</body></html>\n")):
            with open(os.path.join(world.elsewhere, name), "w", encoding="utf-8") as f:
                f.write(text)

    def js(self, script, *args):
        return self.app.execute(script, *args)

    def project(self):
        return autosaved(self.world)

    def video_clips(self):
        return self.js("return [...document.querySelectorAll('#ed-tl .ed-row[data-track=\"t1\"] .ed-clip')]"
                       ".map(c => c.dataset.clip);")

    def keys(self, *keys):
        if keys:
            send_keys(self.app, "#ed-tl", *keys)

    def playhead_to(self, frame):
        self.keys(KEY["shift"], "\ue011", KEY["shift"])  # Home
        self.keys(*([KEY["right"]] * frame))
        wait_until(lambda: text_of(self.app, "ed-tc") == f"00:00:{frame // FPS:02d}:{frame % FPS:02d}",
                   what=f"the playhead at {frame}")

    def announce(self, path):
        self.js("window.dispatchEvent(new CustomEvent('zorv:output', {detail: {path: arguments[0]}}));", path)

    def wait_for_frame(self, frame):
        wait_until(lambda: shown_frame(self.app) == frame, timeout=10, what=f"the viewer to show source frame {frame}")

    def test_1_import_place_split_undo_ripple_and_restart(self):
        self.assertEqual(text_of(self.app, "ed-pool"),
                         "Import video, images or audio. Double-click to add at the playhead, or drag onto a track.")
        self.assertTrue(self.js("return document.getElementById('ed-undo').disabled;"))
        self.announce(self.video)
        wait_until(lambda: text_of(self.app, "ed-pool") == "Vnumbers.mp44.0s", what="the pool row")
        self.js("document.querySelector('#ed-pool .ed-asset').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")
        wait_until(lambda: len(self.video_clips()) == 1, what="the placed clip")
        self.wait_for_frame(0)

        self.playhead_to(40)
        self.keys("S")
        wait_until(lambda: len(self.video_clips()) == 2, what="the split")
        self.keys(KEY["ctrl"], "z", KEY["ctrl"])
        wait_until(lambda: len(self.video_clips()) == 1, what="the undo")
        # Undo writes the autosave, so a restart never brings the undone split back.
        wait_until(lambda: len(self.project()["tracks"][0]["clips"]) == 1, what="the autosave of the undo")
        self.keys("s")
        wait_until(lambda: len(self.video_clips()) == 2, what="the second split")
        click(self.app, "#ed-tl .ed-row[data-track='t1'] .ed-clip .ed-clip-name")
        self.keys(KEY["shift"], KEY["delete"], KEY["shift"])
        wait_until(lambda: len(self.video_clips()) == 1, what="the ripple delete")
        # Written after the page has moved on: the newest autosave holds the rippled clip.
        saved = wait_until(lambda: self.project()["tracks"][0]["clips"][0]["inPoint"] == 40 and self.project(),
                           what="the autosave of the ripple delete")
        video, audio = saved["tracks"][0]["clips"], saved["tracks"][2]["clips"]
        self.assertEqual([(c["start"], c["inPoint"], c["duration"]) for c in video], [(0, 40, 56)])
        self.assertEqual([(c["start"], c["inPoint"]) for c in audio], [(0, 40)])

        self.restart()
        wait_until(lambda: len(self.video_clips()) == 1, timeout=15, what="the restored timeline")
        self.assertEqual(text_of(self.app, "ed-pool"), "Vnumbers.mp44.0s")
        self.wait_for_frame(40)
        self.playhead_to(10)
        self.wait_for_frame(50)

    def test_2_space_plays_and_l_speeds_up(self):
        wait_until(lambda: len(self.video_clips()) == 1, what="the clip")
        self.playhead_to(0)
        self.keys(" ")
        wait_until(lambda: text_of(self.app, "ed-play") == "❚❚", what="playback")
        wait_until(lambda: text_of(self.app, "ed-tc") != "00:00:00:00", what="the playhead to move")
        self.keys(" ")
        self.assertEqual(text_of(self.app, "ed-play"), "▶")
        self.playhead_to(0)
        self.keys("L", "l", "L")
        self.assertEqual(text_of(self.app, "ed-rate"), "4x")
        self.keys("k")
        self.assertEqual(text_of(self.app, "ed-rate"), "")

    def test_2a_ctrl_wheel_zooms_the_clips_and_the_slider_follows(self):
        wait_until(lambda: len(self.video_clips()) == 1, what="the clip")
        wheel = ("const tl = document.getElementById('ed-tl'), r = tl.getBoundingClientRect();"
                 "tl.dispatchEvent(new WheelEvent('wheel', {ctrlKey: true, deltaY: arguments[0], bubbles: true,"
                 " cancelable: true, clientX: r.left + 200, clientY: r.top + 40}));")
        width = "return document.querySelector('#ed-tl .ed-row[data-track=\"t1\"] .ed-clip').getBoundingClientRect().width;"
        slider = "return document.getElementById('ed-zoom').value;"
        before = self.js(width)
        self.js(wheel, -100)
        self.assertAlmostEqual(self.js(width), before * 1.15, delta=0.5)
        wait_until(lambda: self.js(slider) == "4.6", what="the slider at the new zoom")
        self.js(wheel, 100)
        self.assertAlmostEqual(self.js(width), before, delta=0.5)
        wait_until(lambda: self.js(slider) == "4", what="the slider back at 4")

    def test_3_renders_arrive_once_and_keys_stay_on_the_page(self):
        before = len(self.project()["assets"])
        for path in (self.tone, self.logo, self.tone):
            self.announce(path)
        wait_until(lambda: len(self.project()["assets"]) == before + 2, what="both renders in the pool")
        rows = self.js("return [...document.querySelectorAll('#ed-pool .ed-asset')].map(r => r.textContent);")
        self.assertEqual(rows[-2:], ["Atone.wav2.0s", "Ilogo.pngstill"])
        # Delete on another page leaves the selected clip alone.
        click(self.app, "#ed-tl .ed-row[data-track='t1'] .ed-clip .ed-clip-name")
        click(self.app, '#nav a[data-page="generate"]')
        self.app._call("POST", "/actions", {"actions": [{"type": "key", "id": "k", "actions": [  # noqa: SLF001
            {"type": "keyDown", "value": KEY["delete"]}, {"type": "keyUp", "value": KEY["delete"]}]}]})
        click(self.app, '#nav a[data-page="editor"]')
        self.assertEqual(len(self.video_clips()), 1)

    def test_4_the_second_save_needs_no_dialog(self):
        target = os.path.join(self.world.elsewhere, "cut.zorvedit")
        click(self.app, "#ed-save")
        answer_save_dialog(os.path.join(self.world.elsewhere, "cut"))
        wait_until(lambda: text_of(self.app, "ed-msg") == "Saved cut.zorvedit", what="the saved message")
        with open(target, encoding="utf-8") as f:
            self.assertEqual(len(json.load(f)["tracks"][0]["clips"]), 1)
        os.remove(target)
        self.js("document.getElementById('ed-msg').textContent = '';")
        click(self.app, "#ed-save")
        wait_until(lambda: text_of(self.app, "ed-msg") == "Saved cut.zorvedit", what="the second save")
        self.assertEqual(dialog_windows("Save file"), [])
        self.assertTrue(os.path.exists(target))

    def export_to(self, name):
        out = os.path.join(self.world.elsewhere, name)
        click(self.app, "#ed-export")
        wait_until(lambda: self.js("return !!document.querySelector('.zorv-modal');"), what="the review dialog")
        settle(self.app)
        self.app.screenshot(os.path.join(os.path.dirname(__file__), "..", "artifacts", "e2e",
                                         f"{type(self).__name__}.review_dialog.png"))
        go = self.js("return [...document.querySelectorAll('.zorv-modal button')].find(b => "
                     "b.textContent === 'Continue to export').disabled;")
        self.assertTrue(go)
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal .zorv-modal-buttons button:last-child")
        answer_save_dialog(out)
        return out

    def test_5_export_rises_to_100_and_writes_the_file(self):
        self.js("window.__progress = []; new MutationObserver(() => window.__progress.push("
                "document.getElementById('ed-ptxt').textContent)).observe(document.getElementById('ed-ptxt'),"
                " {childList: true, characterData: true, subtree: true});")
        self.js("const c = document.getElementById('ed-codec'); c.value = 'x264'; c.dispatchEvent(new Event('change'));")
        out = self.export_to("timeline.mp4")
        wait_until(lambda: text_of(self.app, "ed-msg") == "Exported timeline.mp4", timeout=60, what="the export")
        self.assertIn("Exporting 100%", self.js("return window.__progress;"))
        self.assertTrue(self.js("return document.getElementById('ed-prog').hidden;"))
        probe = json.loads(subprocess.run(
            ["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,width,height:format=duration", "-of", "json",
             out], capture_output=True, text=True, check=True).stdout)
        self.assertAlmostEqual(float(probe["format"]["duration"]), 56 / FPS, delta=0.1)
        video = next(s for s in probe["streams"] if s["codec_type"] == "video")
        self.assertEqual((video["width"], video["height"]), (1920, 1080))

    def test_6_cancel_mid_export_leaves_no_file(self):
        # A still dropped onto V2 at frame 10. A real drag under Xvfb never starts, so the drop carries the
        # pool's data type itself.
        self.playhead_to(0)
        self.js("const id = [...document.querySelectorAll('#ed-pool .ed-asset')]"
                ".find(r => r.textContent.startsWith('Ilogo')).dataset.asset;"
                "const row = document.querySelector('#ed-tl .ed-row[data-track=\"t2\"]');"
                "const box = document.getElementById('ed-tl').getBoundingClientRect();"
                "const data = new DataTransfer(); data.setData('text/zorv-asset', id);"
                "row.dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: data,"
                " clientX: box.left + 84 + 10 * 4, clientY: row.getBoundingClientRect().top + 20}));")
        wait_until(lambda: self.project()["tracks"][1]["clips"], what="the still on V2")
        self.assertEqual([c["start"] for c in self.project()["tracks"][1]["clips"]], [10])
        self.choose("ed-codec", "x264")
        with program_ffmpeg_held(self.world, "cancelled.mp4") as held:
            out = self.export_to("cancelled.mp4")
            # The export's ffmpeg is held with its unfinished file beside the output made.
            unfinished = held.wait()[-1].removeprefix("file:")
            self.assertEqual(os.path.dirname(unfinished), self.world.elsewhere)
            self.assertTrue(os.path.exists(unfinished), unfinished)
            wait_until(lambda: not self.js("return document.getElementById('ed-prog').hidden;"),
                       what="the progress box")
            click(self.app, "#ed-cancel")
            wait_until(lambda: self.js("return document.getElementById('ed-prog').hidden;"), timeout=30,
                       what="the export to stop")
        self.assertEqual(text_of(self.app, "ed-msg"), "Export cancelled.")
        self.assertFalse(self.js("return document.getElementById('ed-msg').classList.contains('error');"))
        self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(unfinished))

    def test_7_a_moved_file_is_named_when_the_project_comes_back(self):
        moved = self.video + ".moved"
        os.rename(self.video, moved)
        try:
            self.restart()
            wait_until(lambda: text_of(self.app, "ed-msg") == "Missing media: numbers.mp4", timeout=15,
                       what="the missing-media message")
            self.assertTrue(self.js("return document.getElementById('ed-msg').classList.contains('error');"))
            self.assertEqual(len(self.video_clips()), 1)
        finally:
            os.rename(moved, self.video)

    def test_8_files_that_are_no_media_or_no_project_are_refused_in_words(self):
        pool = text_of(self.app, "ed-pool")
        click(self.app, "#ed-import")
        answer_open_dialog(os.path.join(self.world.elsewhere, "clip.xyz"))
        wait_until(lambda: self.message() == ["Could not import clip.xyz: ffprobe could not read this file", True],
                   what="the import refused")
        self.announce(os.path.join(self.world.elsewhere, "notes.txt"))
        wait_until(lambda: self.message() == ["Could not import notes.txt: ffprobe could not read this file", True],
                   what="the announced render refused")
        self.assertEqual(text_of(self.app, "ed-pool"), pool)

        tracks = self.project()["tracks"]
        click(self.app, "#ed-open")
        answer_open_dialog(os.path.join(self.world.elsewhere, "broken.zorvedit"))
        wait_until(lambda: self.message() == ["Could not open broken.zorvedit: it is not JSON: it breaks off at line 1, column 1.", True],
                   what="the project refused")
        self.app.screenshot(os.path.join(ARTIFACTS, "EditorPage.project_refused.png"))
        self.assertEqual(self.project()["tracks"], tracks)
        self.assertTrue(any("broken.zorvedit is not a readable project" in line and "JSON Parse error" in line
                            for line in app_log(self.world)), "the parser's words are in the app log")
        # A failure stays until the user acts on the page again.
        self.keys("\ue010")  # End
        self.assertIsNone(self.message())

        # At the end, the Right arrow stays there.
        end = text_of(self.app, "ed-tc")
        self.keys(KEY["right"], KEY["shift"], KEY["right"], KEY["shift"])
        self.assertEqual(text_of(self.app, "ed-tc"), end)
        self.keys(KEY["left"])
        self.assertNotEqual(text_of(self.app, "ed-tc"), end)

    def choose(self, select_id, value):
        self.js("const c = document.getElementById(arguments[0]); c.value = arguments[1];"
                "c.dispatchEvent(new Event('change'));", select_id, value)

    def in_review(self):
        return self.js("return !!document.querySelector('.zorv-modal') && "
                       "document.querySelector('.zorv-modal').contains(document.activeElement);")

    def test_9_exports_fail_in_one_sentence_and_an_apostrophe_is_left_out_of_the_name(self):
        self.choose("ed-fmt", "1280x720")
        self.choose("ed-codec", "x264")
        type_text(self.app, "#ed-name", "Director's cut")
        press(self.app, "\ue004")  # Tab: the name is committed
        wait_until(lambda: self.project()["name"] == "Director's cut", what="the new name")

        # Tab goes round the review dialog; Escape closes it, says nothing and gives the focus back.
        click(self.app, "#ed-export")
        wait_until(self.in_review, what="the review dialog with the focus")
        for _ in range(5):
            press(self.app, "\ue004")
            self.assertTrue(self.in_review(), "Tab stays in the dialog")
        press(self.app, "\ue008", "\ue004")
        self.assertTrue(self.in_review(), "Shift+Tab stays in the dialog")
        press(self.app, ESCAPE)
        wait_until(lambda: not self.js("return !!document.querySelector('.zorv-modal');"), what="the dialog closed")
        self.assertEqual(self.js("return document.activeElement.id;"), "ed-export")
        self.assertIsNone(self.message())

        moved = self.video + ".moved"
        os.rename(self.video, moved)
        try:
            out = self.export_to("failed.mp4")
            wait_until(lambda: (self.message() or [""])[0].startswith("ffmpeg could not finish the export: "),
                       timeout=60, what="the failure")
            self.app.screenshot(os.path.join(ARTIFACTS, "EditorPage.export_failed.png"))
            text, error = self.message()
            self.assertTrue(error)
            self.assertTrue(text.endswith("numbers.mp4: No such file or directory."), text)
            self.assertTrue(any(line.startswith("editor export: ffmpeg: ") for line in app_log(self.world)))
            self.assertFalse(os.path.exists(out))
        finally:
            os.rename(moved, self.video)

        click(self.app, "#ed-export")
        wait_until(lambda: self.js("return !!document.querySelector('.zorv-modal');"), what="the review dialog")
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal .zorv-modal-buttons button:last-child")
        answer_save_dialog_in(self.world.elsewhere)
        wait_until(lambda: self.message() == ["Exported Directors cut.mp4", False], timeout=120, what="the export")
        self.assertTrue(os.path.exists(os.path.join(self.world.elsewhere, "Directors cut.mp4")))


    def test_9b_a_window_closed_mid_export_hides_and_the_export_finishes_named_without_its_override(self):
        # No render runs: the export alone keeps the studio. No tray here, so the window is minimised.
        self.choose("ed-fmt", "1280x720")
        self.choose("ed-codec", "x264")
        type_text(self.app, "#ed-name", "Holiday\u202egpj.exe")
        press(self.app, "\ue004")  # Tab: the name is committed
        wait_until(lambda: self.project()["name"] == "Holiday\u202egpj.exe", what="the new name")
        window = wait_until(lambda: sorted(dialog_windows("Tolvane")), what="the window")[0]
        program = self.driver.programs()[0]
        with program_ffmpeg_held(self.world, "Holidaygpj.exe") as held:
            click(self.app, "#ed-export")
            wait_until(lambda: self.js("return !!document.querySelector('.zorv-modal');"), what="the review dialog")
            click(self.app, ".zorv-modal input[type=checkbox]")
            click(self.app, ".zorv-modal .zorv-modal-buttons button:last-child")
            answer_save_dialog_in(self.world.elsewhere)
            held.wait()
            self.js("window.__zorvShell.op('close');")
            wait_until(lambda: "Iconic" in subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True,
                                                          text=True).stdout, timeout=10, what="the window minimised")
            self.assertEqual(self.driver.programs(), [program])
            self.assertFalse(self.js("return document.getElementById('ed-prog').hidden;"))
            held.release()
            wait_until(lambda: self.message() == ["Exported Holidaygpj.exe.mp4", False], timeout=120,
                       what="the export")
        self.assertTrue(os.path.getsize(os.path.join(self.world.elsewhere, "Holidaygpj.exe.mp4")) > 0)
        self.assertEqual(self.driver.programs(), [program])
        subprocess.run(["xdotool", "windowactivate", window], check=False)
        wait_until(lambda: window in dialog_windows("Tolvane"), timeout=10, what="the window back")


if __name__ == "__main__":
    unittest.main()
