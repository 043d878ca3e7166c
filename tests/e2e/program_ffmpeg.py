"""The program under test's ffmpeg, run through a stand-in in its own data folder that can hold a run from
its start: the stand-ins' own ffmpeg runs and other worlds' programs are never taken for it, and a run the
test acts on is provably still going."""

import contextlib
import glob
import os
import select
import shlex
import shutil
import signal

from webdriver import wait_until


def _stat(pid):
    """The fields of a process's /proc stat after its name, or None once it ended."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


class HeldFfmpeg:
    """The program's next ffmpeg run naming a marker, stopped by the stand-in before it started."""

    def __init__(self, folder):
        self.folder = folder
        self.pidfd = None
        self.args = None

    def wait(self, timeout=60):
        """Waits until the run is held; answers its arguments (the stand-in's own first)."""
        taken = wait_until(lambda: glob.glob(os.path.join(self.folder, "held.*")), timeout=timeout,
                           what="the program's ffmpeg to be held")[0]
        pid = int(taken.rsplit(".", 1)[1])
        wait_until(lambda: (_stat(pid) or [None])[0] == "T", what="the held ffmpeg stopped")
        # Stopped, it cannot end unless the program kills it: the pid is still the stand-in's.
        self.pidfd = os.pidfd_open(pid)
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            self.args = [a.decode("utf-8", "surrogateescape") for a in f.read().split(b"\0")[:-1]]
        return self.args

    def kill(self):
        """Kills the held run as from outside, and waits until it has ended."""
        signal.pidfd_send_signal(self.pidfd, signal.SIGKILL)
        ended = select.poll()
        ended.register(self.pidfd, select.POLLIN)
        if not ended.poll(30_000):
            raise TimeoutError("the killed ffmpeg did not end")

    def release(self):
        """Lets the held run go on as ffmpeg; a run the program killed meanwhile is left as it is."""
        if self.pidfd is None:
            return
        try:
            signal.pidfd_send_signal(self.pidfd, signal.SIGCONT)
        except ProcessLookupError:
            pass
        os.close(self.pidfd)
        self.pidfd = None


@contextlib.contextmanager
def program_ffmpeg_held(world, marker):
    """Inside, the program's ffmpeg is a stand-in in its data folder that runs the real one, but the first
    run whose arguments hold `marker` stops itself before ffmpeg starts, until released (at the latest on
    leaving). A run is then provably still going while the test acts on it. The program may take its
    ffmpeg's path once for several runs: leave only after the work that holds it is over."""
    folder = os.path.join(world.data, "ffmpeg")
    os.makedirs(folder)
    try:
        os.symlink(shutil.which("ffprobe"), os.path.join(folder, "ffprobe"))
        stand_in = os.path.join(folder, "ffmpeg")
        here = shlex.quote(folder)
        with open(stand_in, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n"
                    "for a in \"$@\"; do case \"$a\" in\n"
                    f"  *{shlex.quote(marker)}*) mv {here}/hold {here}/held.$$ 2>/dev/null && kill -STOP $$; break;;\n"
                    "esac; done\n"
                    f"exec {shlex.quote(shutil.which('ffmpeg'))} \"$@\"\n")
        os.chmod(stand_in, 0o755)
        open(os.path.join(folder, "hold"), "w").close()
        held = HeldFfmpeg(folder)
        try:
            yield held
        finally:
            held.release()
    finally:
        shutil.rmtree(folder)
