"""A FAT stick as the studio's disk, through build/zorv-invoke: a FAT image mounted in user space (fusefat,
which holds no modes and refuses the characters FAT refuses) as the output folder and as a project's
place. A project, a recipe and both exports are written there; a name with refused characters is told as
the disk's rule and leaves nothing; a stick unmounted during an export stops it at once, said so.
The mount is FUSE in a mount namespace of this process's own (root with /dev/fuse, as CI runs);
elsewhere the class is skipped, saying why."""

import json
import os
import shutil
import subprocess
import unittest

from harness import World, make_png
from small_disk import private_mounts
from webdriver import wait_until

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
INVOKE = os.path.join(ROOT, os.environ.get("BUILD_DIR", "build"), "zorv-invoke")
# FUSE 2's tool, or FUSE 3's where that is the one installed.
FUSERMOUNT = shutil.which("fusermount") or shutil.which("fusermount3")


def fat_mount_possible():
    """Why a FAT image cannot be mounted in user space here, or None."""
    if os.geteuid() != 0:
        return "not root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    for tool in ("fusefat", "mkfs.fat"):
        if not shutil.which(tool):
            return f"{tool} is not installed (scripts/setup installs it)"
    if not FUSERMOUNT:
        return "fusermount is not installed"
    return None


def call_line(name, args):
    return f"{name} {json.dumps(args)}\n".encode()


def entries(folder):
    return sorted(os.listdir(folder))


class FatStick(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        why = fat_mount_possible()
        if why:
            raise unittest.SkipTest(f"no FAT disk in user space: {why}")
        private_mounts()
        cls.world = World()
        cls.image = os.path.join(cls.world.root, "stick.img")
        with open(cls.image, "wb") as f:
            f.truncate(64 * 1024 * 1024)
        subprocess.run(["mkfs.fat", cls.image], check=True, capture_output=True)
        # The stick is the output folder; a project saved there goes beside the renders.
        cls.stick = cls.world.engine_output
        cls.mounted = False
        try:
            cls.mount()
        except BaseException:
            cls.world.remove()
            raise
        make_png(os.path.join(cls.world.elsewhere, "still.png"), "96x54", "teal")

    @classmethod
    def mount(cls):
        # In the foreground, so this test knows when the stick's file system has let go of the image.
        cls.fuse = subprocess.Popen(["fusefat", "-f", "-o", "rw+", cls.image, cls.stick],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.mounted = True
        wait_until(lambda: os.path.ismount(cls.stick), timeout=30, what="the FAT image mounted")

    @classmethod
    def unmount(cls):
        """As a stick pulled out: gone from its folder at once, whatever still writes to it."""
        if cls.mounted:
            subprocess.run([FUSERMOUNT, "-u", "-z", cls.stick], check=False)
            cls.mounted = False

    @classmethod
    def tearDownClass(cls):
        cls.unmount()
        cls.fuse.wait(timeout=60)
        cls.world.remove()

    def invoke(self, name, args):
        run = subprocess.run([INVOKE], input=call_line(name, args), env=self.world.env(), capture_output=True,
                             timeout=120)
        lines = run.stdout.decode("utf-8", "replace").splitlines()
        return lines[-1] if lines else run.stderr.decode("utf-8", "replace")

    def ok(self, name, args):
        line = self.invoke(name, args)
        self.assertTrue(line.startswith("OK"), f"{name}: {line}")
        return json.loads(line[3:])

    def export_args(self, output, seconds):
        # The program puts the encoder's arguments in front of the output: H.264 on the CPU, as here.
        return {"filter": "", "seconds": seconds, "codec": "h264", "quality": "23", "cpu": True,
                "args": ["-y", "-v", "error", "-progress", "pipe:1", "-f", "lavfi", "-i",
                         f"testsrc=size=640x360:rate=25:duration={seconds}", output]}

    def test_1_a_project_a_recipe_and_the_exports_are_written_on_a_disk_without_modes(self):
        project = os.path.join(self.stick, "trip.zorvedit")
        self.ok("editor_write_text", {"path": project, "text": '{"clips": []}'})
        self.ok("editor_write_text", {"path": project, "text": '{"clips": [1]}'})  # replaced, as a second save is
        with open(project) as f:
            self.assertEqual(f.read(), '{"clips": [1]}')

        render = os.path.join(self.stick, "render.png")
        shutil.copyfile(os.path.join(self.world.elsewhere, "still.png"), render)
        self.ok("write_sidecar", {"path": render, "json": '{"prompt": "teal"}'})
        self.assertEqual(self.ok("read_sidecar", {"path": render}), '{"prompt": "teal"}')

        exported = self.ok("export_video", {"path": render, "codec": "prores", "quality": "20", "fps": 0,
                                            "height": 0})
        self.assertTrue(exported.startswith(os.path.join(self.stick, "exports") + "/"), exported)
        self.assertGreater(os.path.getsize(exported), 0)

        timeline = os.path.join(self.stick, "timeline.mp4")
        self.assertEqual(self.ok("editor_export", self.export_args(timeline, 1)), timeline)
        self.assertGreater(os.path.getsize(timeline), 0)
        # No temporary file of any write is left beside them.
        self.assertEqual([n for n in entries(self.stick) if n.startswith(".")], [])

    def test_2_a_name_the_disk_refuses_is_told_as_its_rule_and_leaves_nothing(self):
        before = entries(self.stick)
        rule = (f"The disk that holds {self.stick} does not allow the characters : ? in a name; "
                "choose a name without them.")
        cases = [
            ("a project", "editor_write_text", {"path": os.path.join(self.stick, "plan: take 2?.zorvedit"),
                                                "text": "{}"}),
            ("an export", "editor_export", self.export_args(os.path.join(self.stick, "cut: final?.mp4"), 1)),
        ]
        for what, name, args in cases:
            with self.subTest(what):
                self.assertEqual(self.invoke(name, args), "ERR " + rule)
                self.assertEqual(entries(self.stick), before)
        one = self.invoke("editor_write_text", {"path": os.path.join(self.stick, "a|b.zorvedit"), "text": "{}"})
        self.assertEqual(one, f"ERR The disk that holds {self.stick} does not allow the character | in a name; "
                              "choose a name without it.")

    def test_3_a_stick_unmounted_during_an_export_stops_it_and_says_so(self):
        output = os.path.join(self.stick, "long.mp4")
        proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                env=self.world.env())
        try:
            proc.stdin.write(call_line("editor_export", self.export_args(output, 600)))
            proc.stdin.close()
            progress = []
            for raw in proc.stdout:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                if line.startswith("EVENT editor-progress"):
                    progress.append(float(line.split(" ", 2)[2]))
                    if len(progress) == 2:  # ffmpeg is writing: the stick goes
                        type(self).unmount()
                    continue
                answer = line
                break
            proc.wait(timeout=60)
        finally:
            proc.kill()
            proc.stdout.close()
        self.assertEqual(answer, f"ERR The disk that holds {self.stick} went away during the export, so it was "
                                 "stopped.")
        self.assertLess(max(progress), 0.5)
        # Put back in, the stick holds nothing under the export's name.
        self.fuse.wait(timeout=60)
        self.mount()
        self.assertNotIn("long.mp4", entries(self.stick))


if __name__ == "__main__":
    unittest.main()
