"""Damaged and oversized files handed to the Editor through the real program: a text file named
".png", a system file and a lost LUT in opened projects, a project with a clip of an absurd length
(opened, and autosaved by an earlier run), and a project too large for the page's own storage, whose
autosave must still hold it."""

import glob
import json
import os
import subprocess
import unittest

from editor_support import EditorTestCase, answer_open_dialog, autosaved, make_numbered_video
from frame_support import click, text_of
from webdriver import wait_until

LARGE_CLIPS = 12000  # some 6 MB of autosave text (written without spaces), more than the page's storage holds


def project_text(video, clips, duration=24, lut=""):
    """A project of `clips` back-to-back clips of `duration` frames of one video on V1."""
    track_clips = [{"id": f"c{100 + i}", "assetId": "a5", "start": i * 24, "inPoint": 0, "duration": duration,
                    "speed": 1, "volume": 1, "fadeIn": 0, "fadeOut": 0, "grade": {"lut": lut}} for i in range(clips)]
    tracks = [{"id": "t1", "kind": "video", "name": "V1", "muted": False, "locked": False, "clips": track_clips},
              {"id": "t2", "kind": "video", "name": "V2", "muted": False, "locked": False, "clips": []},
              {"id": "t3", "kind": "audio", "name": "A1", "muted": False, "locked": False, "clips": []},
              {"id": "t4", "kind": "audio", "name": "A2", "muted": False, "locked": False, "clips": []}]
    asset = {"path": video, "name": os.path.basename(video), "kind": "video", "width": 320, "height": 180, "fps": 24,
             "hasAudio": True, "id": "a5", "frames": 96}
    return json.dumps({"version": 1, "name": "Damaged", "fps": 24, "width": 1920, "height": 1080, "seq": 100 + clips,
                       "assets": [asset], "tracks": tracks, "markers": []})


HUGE_DURATION_REFUSAL = ("clip c100: duration must be a whole number between 1 and 1036800 "
                         "(12 hours at 24 fps)")


class DamagedEditorFiles(EditorTestCase):
    @classmethod
    def prepare_world(cls, world):
        cls.video = os.path.join(world.elsewhere, "numbers.mp4")
        make_numbered_video(cls.video)
        cls.text_png = os.path.join(world.elsewhere, "text.png")
        with open(cls.text_png, "w", encoding="utf-8") as f:
            f.write("hello this is text\n")
        cls.animation = os.path.join(world.elsewhere, "moving.webp")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=64x48:r=5:d=1",
                        "-c:v", "libwebp_anim", "-loop", "0", cls.animation], check=True)
        cls.huge = project_text(cls.video, 1, duration=9007199254740991)
        for name, text in (("huge.zorvedit", cls.huge),
                           ("text_asset.zorvedit", project_text(cls.text_png, 1)),
                           ("passwd.zorvedit", project_text("/etc/passwd", 1)),
                           ("lost_look.zorvedit", project_text(cls.video, 2, lut="/nowhere/warm.cube")),
                           ("large.zorvedit", project_text(cls.video, LARGE_CLIPS))):
            with open(os.path.join(world.elsewhere, name), "w", encoding="utf-8") as f:
                f.write(text)

    def open_project(self, name):
        click(self.app, "#ed-open")
        answer_open_dialog(os.path.join(self.world.elsewhere, name))

    def test_1_a_text_file_named_png_is_no_media_when_imported_or_opened(self):
        click(self.app, "#ed-import")
        answer_open_dialog(self.text_png)
        wait_until(lambda: self.message() == ["Could not import text.png: ffprobe could not read this file", True],
                   what="the import refused")
        # An intact file that only this system's decoder cannot read is not called broken.
        click(self.app, "#ed-import")
        answer_open_dialog(self.animation)
        wait_until(lambda: self.message() == [
            "Could not import moving.webp: this kind of file (an animated WebP) cannot be decoded here", True],
            what="the animation refused in its own words")
        self.open_project("text_asset.zorvedit")
        wait_until(lambda: self.message() == ["text.png is not media: ffprobe could not read this file", True],
                   what="the opened project's asset refused")
        # A file that is there but no media is not called missing.
        self.open_project("passwd.zorvedit")
        wait_until(lambda: self.message() == ["passwd is not media: ffprobe could not read this file", True],
                   what="the system file refused as no media")
        # A LUT that has gone is named when the project opens, not first by the export.
        self.open_project("lost_look.zorvedit")
        wait_until(lambda: (self.message() or [""])[0].startswith("The LUT warm.cube cannot be read: "),
                   what="the lost LUT named")

    def test_2_a_clip_of_absurd_length_is_refused_and_its_autosave_does_not_stop_the_studio(self):
        self.open_project("huge.zorvedit")
        wait_until(lambda: self.message() == [f"Could not open huge.zorvedit: {HUGE_DURATION_REFUSAL}.", True],
                   what="the project refused with the field named")

        # An earlier version autosaved the project: the studio starts, says so, and keeps the file.
        editor = os.path.join(self.world.data, "editor")
        type(self).stop_program()
        os.makedirs(editor, exist_ok=True)
        with open(os.path.join(editor, "autosave.zorvedit"), "w", encoding="utf-8") as f:
            f.write(self.huge)
        type(self).start_program()
        kept = wait_until(lambda: glob.glob(os.path.join(editor, "unrestored-autosave-*.zorvedit")),
                          what="the autosave set aside")
        self.assertEqual(len(kept), 1)
        wait_until(lambda: self.message() == [
            f"The autosaved project could not be restored: {HUGE_DURATION_REFUSAL}; it was kept as {kept[0]}", True],
            what="the refused autosave named")
        with open(kept[0], encoding="utf-8") as f:
            self.assertEqual(f.read(), self.huge)

        # A restore the studio never finished (it was killed on it) is not tried again.
        type(self).stop_program()
        os.replace(kept[0], os.path.join(editor, "autosave.restoring.zorvedit"))
        type(self).start_program()
        wait_until(lambda: (self.message() or [""])[0].startswith(
            "The autosaved project could not be restored: the studio stopped while restoring it; it was kept as "),
            what="the unfinished restore named")
        self.restart()
        self.assertIsNone(self.message())
        self.assertEqual(text_of(self.app, "ed-pool"),
                         "Import video, images or audio. Double-click to add at the playhead, or drag onto a track.")

    def test_3_a_project_larger_than_the_page_storage_is_autosaved_whole(self):
        self.open_project("large.zorvedit")
        wait_until(lambda: self.message() == ["Opened large.zorvedit", False], timeout=30, what="the large project")
        saved = wait_until(lambda: (autosaved(self.world) or {}).get("name") == "Damaged" and autosaved(self.world),
                           timeout=30, what="the autosave of the large project")
        self.assertEqual(len(saved["tracks"][0]["clips"]), LARGE_CLIPS)
        self.assertGreater(os.path.getsize(os.path.join(self.world.data, "editor", "autosave.zorvedit")), 5 << 20)


if __name__ == "__main__":
    unittest.main()
