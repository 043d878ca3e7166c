"""A ComfyUI backend folder whose engine is this stand-in, run by Debian's python3."""
from __future__ import annotations

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def make_backend(folder: str) -> str:
    comfy = os.path.join(folder, "ComfyUI")
    os.makedirs(comfy, exist_ok=True)
    os.makedirs(os.path.join(folder, "runtime", "bin"), exist_ok=True)
    shutil.copy(os.path.join(HERE, "main.py"), os.path.join(comfy, "main.py"))
    python = os.path.join(folder, "runtime", "bin", "python3")
    if not os.path.lexists(python):
        os.symlink("/usr/bin/python3", python)
    for name in ("zorv-backend.json", "runtime.ready"):
        with open(os.path.join(folder, name), "w") as f:
            f.write("{}" if name.endswith(".json") else "")
    return folder


def alive(pid: int) -> bool:
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
