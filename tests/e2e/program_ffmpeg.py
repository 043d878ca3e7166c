"""The ffmpeg runs the program under test started itself, found among its descendants so that the
stand-ins' own ffmpeg runs and other worlds' programs are never taken for them."""

import glob
import os
import signal

from webdriver import wait_until


def _parents():
    """Every live process's parent, read from /proc (zombies left out)."""
    parents = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat, encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):  # ended meanwhile
            continue
        if fields[0] != "Z":
            parents[int(stat.split("/")[2])] = int(fields[1])
    return parents


def _descends_from(pid, ancestors, parents):
    while pid in parents:
        if pid in ancestors:
            return True
        pid = parents[pid]
    return False


def program_ffmpeg(programs, marker):
    """The live ffmpeg below one of `programs` whose arguments hold `marker`, or None."""
    parents = _parents()
    for pid in parents:
        if pid in programs or not _descends_from(pid, set(programs), parents):
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(args[0]) == b"ffmpeg" and any(marker.encode() in a for a in args):
            return pid
    return None


def kill_program_ffmpeg(programs, marker, timeout=120):
    """Waits for the program's ffmpeg working on `marker`, kills it with SIGKILL and waits until it is gone."""
    pid = wait_until(lambda: program_ffmpeg(programs, marker), timeout=timeout, what=f"the ffmpeg of {marker}")
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: program_ffmpeg(programs, marker) != pid, timeout=30, what="the killed ffmpeg gone")
