"""A small disk for a test class: a tmpfs mounted on a folder, so writes there meet a full disk as a user's
would ("No space left on device"); or a folder mounted read-only. The mount lives in a mount namespace that this test process makes its
own, so it is seen by the programs the test starts and vanishes with the process, whatever ends it.
Needs root (CI runs as root); elsewhere the class is skipped."""

import ctypes
import os
import subprocess
import unittest

CLONE_NEWNS = 0x00020000


def private_mounts():
    """Gives this process a mount namespace of its own, once; later mounts stay inside it."""
    if getattr(private_mounts, "done", False):
        return
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        raise unittest.SkipTest(f"no mount namespace of its own: {os.strerror(ctypes.get_errno())}")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    private_mounts.done = True


def mount_small_disk(folder, size_bytes):
    private_mounts()
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_bytes}", "tmpfs", folder], check=True)


def unmount(folder):
    subprocess.run(["umount", "--lazy", folder], check=False)


def free_bytes(folder):
    info = os.statvfs(folder)
    return info.f_bavail * info.f_frsize


def fill_until_free(folder, free, name="filler"):
    """A file that takes the disk's room until `free` bytes are left; answers its path."""
    path = os.path.join(folder, name)
    with open(path, "ab") as f:
        os.posix_fallocate(f.fileno(), 0, os.fstat(f.fileno()).st_size + free_bytes(folder) - free)
    return path


def mount_read_only(folder):
    """The folder as a read-only mount of itself, as a user's data folder on a read-only disk is."""
    private_mounts()
    subprocess.run(["mount", "--bind", folder, folder], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)


def with_small_data_disk(world_class, size_bytes=32 * 1024 * 1024):
    """The world class with its data folder on a disk of its own of size_bytes."""

    class SmallDataDisk(world_class):
        def __init__(self):
            super().__init__()
            try:
                mount_small_disk(self.data, size_bytes)
            except BaseException:
                self.remove()
                raise
            os.makedirs(self.data_output)

        def remove(self):
            unmount(self.data)
            super().remove()

    return SmallDataDisk
