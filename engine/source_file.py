"""A job's source file, opened once when the job is taken and read through that descriptor.

The name is checked by what was opened, not by what the path says: a folder of the path swapped for
a link after the check leads nowhere, since every later read (ours and the tools') goes through the
descriptor that was checked.
"""
from __future__ import annotations

import errno
import logging
import os
import stat

from page_names import shown_name


class SourceRefused(Exception):
    """A source that cannot be used; its text is the sentence the requester reads."""


class SourceFile:
    """An open, checked regular file below the output folder, under the name it was asked by."""

    def __init__(self, name: str, fd: int) -> None:
        self.name = name
        self.fd = fd

    @property
    def path(self) -> str:
        """The path that reopens this very file, here and in a child given `fd`."""
        return "/dev/fd/%d" % self.fd

    def close(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


def open_below(root: str, parts: list[str], name: str) -> SourceFile:
    """Opens root/parts... and answers it when what was opened is a regular file inside root."""
    real_root = os.path.realpath(root)
    shown = shown_name(name)
    try:
        # Not blocking: a FIFO put in the file's place must not hold the request.
        fd = os.open(os.path.join(real_root, *parts), os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except FileNotFoundError:
        raise SourceRefused("There is no file named %s in the output folder." % shown)
    except OSError as exc:
        # The system's wording is for the engine's log; the answer says what is wrong in the studio's words.
        logging.getLogger("zorv.engine").info("source %s not opened: %s", shown, exc)
        if exc.errno == errno.ENOTDIR:
            raise SourceRefused("There is no file named %s in the output folder." % shown)
        if exc.errno in (errno.EACCES, errno.EPERM):
            raise SourceRefused("The source %s may not be read." % shown)
        if exc.errno == errno.ELOOP:
            raise SourceRefused("The source %s leads through a loop of links." % shown)
        raise SourceRefused("The source %s cannot be opened." % shown)
    try:
        status = os.fstat(fd)
        if not stat.S_ISREG(status.st_mode):
            raise SourceRefused("The source %s is not a file." % shown)
        if status.st_nlink == 0:
            raise SourceRefused("There is no file named %s in the output folder." % shown)
        if not _inside(real_root, os.readlink("/proc/self/fd/%d" % fd)):
            raise SourceRefused("The source %s leads outside the output folder." % shown)
        os.set_blocking(fd, True)
    except BaseException:
        os.close(fd)
        raise
    return SourceFile(name, fd)


def _inside(root: str, path: str) -> bool:
    try:
        return os.path.commonpath([root, path]) == root
    except ValueError:  # not a path at all
        return False


def close_sources(params: dict) -> None:
    """Closes every source a job's parameters hold."""
    for value in params.values():
        if isinstance(value, SourceFile):
            value.close()


def media_path(source: str | SourceFile) -> str:
    """The path a tool reads: a source's descriptor, or a file the job made itself."""
    return source.path if isinstance(source, SourceFile) else source


def media_name(source: str | SourceFile) -> str:
    """The name a result and a message are given by."""
    return source.name if isinstance(source, SourceFile) else source


def passed_descriptors(argv: list[str]) -> tuple[int, ...]:
    """The descriptors a tool's command line reads through, to be handed to it."""
    return tuple(int(arg[len("/dev/fd/"):]) for arg in argv
                 if arg.startswith("/dev/fd/") and arg[len("/dev/fd/"):].isdigit())
