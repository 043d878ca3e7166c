"""Job records, the single worker thread and the per-job context handed to job runners."""
from __future__ import annotations

import errno
import logging
import os
import queue
import shutil
import tempfile
import threading
import traceback
import uuid
from typing import Callable

from page_names import name_for_page, shown_name
from source_file import close_sources, media_name

# A failed write into the output folder is said by its kind; the system's wording goes to the log.
_OUTPUT_REASONS = {
    errno.EACCES: "this user may not write there",
    errno.EPERM: "this user may not write there",
    errno.EROFS: "its disk is read-only",
    errno.ENOSPC: "its disk is full",
    errno.EDQUOT: "the disk quota is used up",
}

log = logging.getLogger("zorv.engine")

QUEUED, RUNNING, CANCELLING, DONE, ERROR, CANCELLED = (
    "queued", "running", "cancelling", "done", "error", "cancelled")
FINAL_STATES = (DONE, ERROR, CANCELLED)


class EngineError(Exception):
    """A job failure whose text is shown to the user as it is."""


class Cancelled(Exception):
    """Raised inside a runner when the user asked to cancel its job."""


class Job:
    def __init__(self, job_id: str, label: str, runner: Callable, params: dict) -> None:
        self.id = job_id
        self.label = label
        self.runner = runner
        self.params = params
        self.state = QUEUED
        self.step = 0
        self.steps = 0
        self.files: list[str] = []
        self.message: str | None = None
        self.caption: str | None = None
        self.cancel_requested = threading.Event()

    def release(self) -> None:
        """What a job holds only to run: its open sources, and references and masks that arrived inline."""
        close_sources(self.params)
        self.params = {}

    def status(self) -> dict:
        record = {"id": self.id, "state": self.state, "step": self.step, "steps": self.steps,
                  "files": [name_for_page(name) for name in self.files]}
        if self.message is not None:
            record["message"] = self.message
        if self.caption is not None:
            record["caption"] = self.caption
        return record


class JobContext:
    """What a runner may do: report progress, check for cancel, make temp and output files."""

    def __init__(self, job: Job, store: "JobStore", output_dir: str, temp_dir: str) -> None:
        self._job = job
        self._store = store
        self.output_dir = output_dir
        self.temp_dir = temp_dir
        self._pending: list[tuple[str, str]] = []

    @property
    def job_id(self) -> str:
        return self._job.id

    def set_steps(self, steps: int) -> None:
        with self._store.lock:
            self._job.steps = max(1, int(steps))

    def advance(self, step: int | None = None) -> None:
        """Record progress; this is also where a cancel request takes effect."""
        self.check_cancel()
        with self._store.lock:
            job = self._job
            job.step = min(job.steps, job.step + 1 if step is None else int(step))

    def progress(self, fraction: float) -> None:
        """Progress as a share of the whole job, turned into whole steps."""
        self.advance(round(max(0.0, min(1.0, fraction)) * self._job.steps))

    def check_cancel(self) -> None:
        if self._job.cancel_requested.is_set():
            raise Cancelled()

    @property
    def cancel_requested(self) -> bool:
        return self._job.cancel_requested.is_set()

    def result_name(self, source, tag: str, extension: str) -> str:
        """Name of a tool's result: the source's stem, what was done, and this job."""
        stem = os.path.splitext(os.path.basename(media_name(source)))[0][:80] or "result"
        return "%s_%s_%s.%s" % (stem, tag, self._job.id[:8], extension)

    def temp_path(self, name: str) -> str:
        return os.path.join(self.temp_dir, name)

    def output_path(self, name: str) -> str:
        """A hidden partial path in the output folder; `publish` renames it to `name`.

        Writing beside the final name keeps the rename atomic, so the Library never
        lists a half-written result.
        """
        partial = os.path.join(self.output_dir, "." + name + ".part")
        self._pending.append((partial, name))
        return partial

    def publish(self) -> list[str]:
        names = []
        for partial, name in self._pending:
            os.replace(partial, os.path.join(self.output_dir, name))
            names.append(name)
        self._pending.clear()
        return names

    def discard(self) -> None:
        for partial, _ in self._pending:
            try:
                os.remove(partial)
            except OSError:
                pass
        self._pending.clear()


class JobTaken(Exception):
    """The id a submitter chose for its job names a job this engine already has."""


class JobStore:
    """All jobs of this run, and the one worker that runs them in submission order.

    Each job works in a folder of its own inside `work_dir`, a folder of this engine's start: what a
    killed engine left there is removed when the next one starts.
    """

    def __init__(self, output_dir: str, work_dir: str) -> None:
        self.output_dir = output_dir
        self.work_dir = work_dir
        self.lock = threading.Lock()
        self._jobs: dict[str, Job] = {}
        self._queue: "queue.Queue[Job | None]" = queue.Queue()
        self._worker = threading.Thread(target=self._work, name="job-worker", daemon=True)
        self._worker.start()

    def submit(self, label: str, runner: Callable, params: dict, job_id: str | None = None) -> Job:
        """Queues a job under the submitter's id, so it can cancel a job whose answer it never got, or a new one."""
        job = Job(job_id or uuid.uuid4().hex, label, runner, params)
        with self.lock:
            if job.id in self._jobs:
                raise JobTaken(job.id)
            self._jobs[job.id] = job
        self._queue.put(job)
        log.info("job %s queued: %s", job.id, label)
        return job

    def status(self, job_id: str) -> dict | None:
        with self.lock:
            job = self._jobs.get(job_id)
            return job.status() if job else None

    def cancel(self, job_id: str) -> dict | None:
        with self.lock:
            job = self._jobs.get(job_id)
            if job is None:
                return None
            if job.state == QUEUED:
                job.state, job.message = CANCELLED, "Cancelled"
            elif job.state == RUNNING:
                job.state = CANCELLING
            if job.state not in FINAL_STATES:
                job.cancel_requested.set()
            return job.status()

    def stop(self) -> None:
        self._queue.put(None)

    def _work(self) -> None:
        while True:
            job = self._queue.get()
            if job is None:
                return
            with self.lock:
                if job.state != QUEUED:
                    job.release()  # cancelled while it waited
                    continue
                job.state = RUNNING
            self._run(job)

    def _output_failure(self, exc: OSError) -> str | None:
        """The sentence for a write into the output folder that failed, naming the folder; None for others."""
        inside = os.path.join(self.output_dir, "")
        if not any(isinstance(name, str) and name.startswith(inside) for name in (exc.filename, exc.filename2)):
            return None
        if not os.path.isdir(self.output_dir):
            return "The output folder %s is gone: the disk that holds it may have been removed." % shown_name(self.output_dir)
        log.warning("writing into the output folder failed: %s", exc)
        reason = _OUTPUT_REASONS.get(exc.errno)
        return "The output folder %s cannot be written%s." % (shown_name(self.output_dir), f" ({reason})" if reason else "")

    def _run(self, job: Job) -> None:
        temp_dir = tempfile.mkdtemp(prefix="job-", dir=self.work_dir)
        ctx = JobContext(job, self, self.output_dir, temp_dir)
        state, message, caption, files = DONE, None, None, []
        try:
            # a runner answers the text result of its job, or None
            caption = job.runner(ctx, job.params)
            ctx.check_cancel()
            files = ctx.publish()
        except Cancelled:
            state, message = CANCELLED, "Cancelled"
        except EngineError as exc:
            state, message = ERROR, str(exc)
        except OSError as exc:
            said = self._output_failure(exc)
            if said is None:
                log.error("job %s crashed:\n%s", job.id, traceback.format_exc())
            state, message = ERROR, said or "Stand-in engine fault: %s" % exc
        except Exception as exc:  # a fault of ours must still end the job, not the worker
            log.error("job %s crashed:\n%s", job.id, traceback.format_exc())
            state, message = ERROR, "Stand-in engine fault: %s" % exc
        finally:
            ctx.discard()
            shutil.rmtree(temp_dir, ignore_errors=True)
        with self.lock:
            job.state, job.message = state, message
            job.release()
            if state == DONE:
                job.files = files
                job.step = job.steps = max(job.steps, 1)
                job.caption = caption
        log.info("job %s %s%s", job.id, state, ": " + message if message else "")


def fresh_work_dir(path: str) -> str:
    """The folder of this start's job folders, emptied of what an earlier start left in it."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path, mode=0o700, exist_ok=True)
    return path
