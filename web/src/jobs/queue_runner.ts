// Runs the page's queue: one job at a time, in the order appended, each on its job's provider.
import { ENGINE_LOST_TEXT, EngineLost, engineWordsOf } from "../core/engine_lost_failure";
import { errorText } from "../core/error_text";
import type { JobProgress } from "../core/job_progress";
import { failureKind, type OutputItem } from "../host/bridge";
import { formatClock } from "./format_clock";
import { JobCancelled, type Branch, type JobContext } from "./job_context";
import { runningStrip } from "./progress_text";
import { countJobs, firstPendingJob, hasPendingJobs, jobChanged, setJobStatus } from "./job_list";
import type { QueueView } from "./queue_views";
import { providerOf } from "./providers";
import type { RenderJob } from "./render_job";
import { chooseResult, outputPath } from "./result_choice";

/**
 * Everything the runner touches outside the queue: the engines, the program, and what the pages show
 * (jobs/queue_env.ts gives the real one, tests fakes). The job list's own watchers see every job change.
 */
export interface QueueEnv extends QueueView {
  /** Runs the job on its provider. */
  run: Branch;
  /** Whether the job's engine can take it now; a job that cannot stays pending. */
  canStart(job: RenderJob): Promise<boolean>;
  /** A monotonic clock in milliseconds: elapsed times and rates survive a change of the wall clock. */
  now(): number;
  setRendering(on: boolean): void;
  outputRoot(): string;
  /**
   * Fails unless the program finds the result a regular file inside the output folder, made since
   * `madeSince` when the job has that mark (the reason goes to the app log).
   */
  checkResult(path: string, madeSince: string | undefined): Promise<void>;
  writeSidecar(job: RenderJob, path: string): Promise<void>;
  announceOutput(path: string): void;
  refreshLibrary(): Promise<void>;
  notify(title: string, body: string): void;
  retryAfterOom(job: RenderJob): Promise<void>;
  /** Asks the job's engine to stop; the branch's own answer then ends the job. */
  stopEngineJob(job: RenderJob): void;
  /** A ComfyUI job found its engine gone before it took the job: the engine state and its restart follow now. */
  engineGone(): void;
  /** Whether the job's engine is known to be gone; the watchdog runs the queue again once it is back. */
  engineKnownDown(job: RenderJob): boolean;
}

let env: QueueEnv | null = null;
let current: { job: RenderJob; abort: AbortController } | null = null;
let lastFinished: RenderJob | null = null;

export function setQueueEnv(next: QueueEnv): void {
  env = next;
}

export function currentJob(): RenderJob | null {
  return current?.job ?? null;
}

export function lastFinishedJob(): RenderJob | null {
  return lastFinished;
}

export function queueBusy(): boolean {
  return current !== null || hasPendingJobs();
}

const CLOUD_REFUSAL = "Submitted cloud jobs cannot be cancelled here.";
export const OUTSIDE_RESULT_TEXT = "The engine reported a result outside the output folder.";

/** The strip's and the Queue page's Cancel: acts on the running job only. */
export function cancelCurrentJob(): void {
  if (!current || !env) return;
  const { job, abort } = current;
  if (!providerOf(job).cancellable) {
    env.showError(CLOUD_REFUSAL);
    return;
  }
  abort.abort(new JobCancelled());
  env.stopEngineJob(job);
}

/** The Queue page's Remove: the pending job loses its turn; with nothing left to run, the machine may sleep. */
export function cancelPendingJob(job: RenderJob): void {
  if (job.status !== "pending") return;
  setJobStatus(job, "cancelled");
  if (!queueBusy()) env?.setRendering(false);
}

/** The watchdog's verdict on a ComfyUI job whose engine went away; once per job. */
export function loseRunningJob(): void {
  if (!current || providerOf(current.job).engine !== "comfy" || current.abort.signal.aborted) return;
  // A job that has failed already (its engine found gone) is not lost a second time.
  if (current.job.status !== "running") return;
  current.job.status = "failed";
  current.job.error = ENGINE_LOST_TEXT.comfy;
  current.job.engineLost = true;
  current.abort.abort(new EngineLost(ENGINE_LOST_TEXT.comfy));
  jobChanged(current.job);
}

function onReport(job: RenderJob, p: JobProgress, e: QueueEnv): void {
  const standalone = providerOf(job).engine === "standalone";
  if (p.status === "running") {
    const strip = runningStrip(p, job.started ?? e.now(), e.now(), standalone);
    e.progress(strip.percent, strip.text, strip.eta);
  } else if (p.status === "error") {
    job.error = p.message || "Engine error";
    job.errorKind = p.kind ?? "other";
    if (p.outOfMemory) job.outOfMemory = true;
    if (!(standalone && job.errorKind === "cancelled")) e.showError(job.error);
  }
}

async function finishWithResult(job: RenderJob, result: OutputItem, e: QueueEnv): Promise<void> {
  job.result = result;
  job.status = "done";
  // A live frame is the live loop's to show: a frame that ends after its Stop is shown nowhere.
  const path = outputPath(e.outputRoot(), result);
  if (!job.live) {
    lastFinished = job;
    e.showResult(result, job.file);
    await e.writeSidecar(job, path);
    e.announceOutput(path);
  }
  if (job.board) e.shotEnded(job);
  e.progress(100, `Done · ${formatClock(job.elapsed ?? 0)}`, "");
  if (!job.live) {
    e.playDoneTone();
    await e.refreshLibrary();
  }
}

async function finishWithout(job: RenderJob, e: QueueEnv): Promise<void> {
  job.status = job.errorKind === "cancelled" ? "cancelled" : "failed";
  if (!job.error) {
    job.error = "Finished without an output. Open Settings, check the engine log.";
    e.showError(job.error);
  }
  e.progress(0, job.status === "cancelled" ? "Cancelled" : "Failed", "");
  await e.retryAfterOom(job);
  if (job.board && job.status === "failed") e.shotEnded(job);
}

async function finishFailed(job: RenderJob, failure: unknown, e: QueueEnv): Promise<void> {
  if (failure instanceof JobCancelled) {
    job.status = "cancelled";
    job.error = "Cancelled";
    if (providerOf(job).engine === "comfy") e.showError(job.error);
    e.progress(0, "Cancelled", "");
    return;
  }
  job.status = "failed";
  job.error = errorText(failure);
  job.errorKind = failureKind(failure);
  if (failure instanceof EngineLost) job.engineLost = true;
  job.engineWords = engineWordsOf(failure);
  e.showError(job.error, job.engineWords);
  if (job.engineLost && providerOf(job).engine === "comfy") e.engineGone();
  e.progress(0, "Failed", "");
  await e.retryAfterOom(job);
  if (job.board) e.shotEnded(job);
}

function queueFinishedText(): string {
  const done = countJobs("done");
  const failed = countJobs("failed");
  return `Queue finished: ${done} done${failed > 0 ? `, ${failed} failed` : ""}.`;
}

async function endStep(job: RenderJob, e: QueueEnv): Promise<void> {
  current = null;
  e.showCancel(false);
  e.setRunning(false);
  jobChanged(job);
  const next = firstPendingJob();
  if (!next) {
    // Whatever ended the last job, nothing runs now: the window may close and the machine sleep.
    e.setRendering(false);
    if (!job.live) e.notify("Tolvane", queueFinishedText());
    return;
  }
  if (await e.canStart(next)) void runQueue();
}

async function runJob(job: RenderJob, abort: AbortController, e: QueueEnv): Promise<void> {
  const ctx: JobContext = {
    progress: (percent, text, eta) => e.progress(percent, text, eta ?? ""),
    report: (p) => onReport(job, p, e),
    showCancel: (shown) => e.showCancel(shown),
    signal: abort.signal,
  };
  const took = () => (job.elapsed = Math.round((e.now() - (job.started ?? e.now())) / 1000));
  try {
    const outputs = await e.run(job, ctx);
    took();
    const result = chooseResult(outputs, job.live === true);
    // An engine names its result; only a file the program finds in the output folder, made by this
    // job, makes the job done.
    if (result?.type === "output") await e.checkResult(outputPath(e.outputRoot(), result), job.resultsSince);
    if (result) await finishWithResult(job, result, e);
    else await finishWithout(job, e);
  } catch (failure) {
    // However it failed, the Queue shows how long the job ran.
    took();
    await finishFailed(job, failure, e).catch(() => undefined);
  }
}

/** Starts the first pending job unless one runs; every part that appends jobs calls it afterwards. */
export async function runQueue(): Promise<void> {
  const e = env;
  if (!e || current) return;
  const job = firstPendingJob();
  // A press while the engine is known gone would only lose its job as well.
  if (!job || e.engineKnownDown(job)) return;
  const abort = new AbortController();
  current = { job, abort };
  job.status = "running";
  job.started = e.now();
  e.setRendering(true);
  jobChanged(job);
  e.setRunning(true);
  e.showCancel(true);
  try {
    await runJob(job, abort, e);
  } finally {
    await endStep(job, e);
  }
}
