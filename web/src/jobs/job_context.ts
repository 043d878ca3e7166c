// What a provider branch may do to the page while it runs a job.
import type { JobProgress } from "../core/job_progress";
import { HostFailure, type OutputItem } from "../host/bridge";
import type { RenderJob } from "./render_job";

export interface JobContext {
  /** Fills the progress strip; the time text is empty when not given. */
  progress(percent: number, text: string, eta?: string): void;
  /** Hands an engine report to the queue (strip texts, errors). */
  report(p: JobProgress): void;
  showCancel(shown: boolean): void;
  /** Aborted when the job is cancelled or the engine is found gone. */
  signal: AbortSignal;
}

/** How a provider runs one job: its outputs, or a failure. */
export type Branch = (job: RenderJob, ctx: JobContext) => Promise<OutputItem[]>;

/** Thrown between a branch's phases once the job has been cancelled. */
export class JobCancelled extends HostFailure {
  constructor() {
    super("Cancelled", "cancelled");
  }
}

export function stopIfCancelled(signal: AbortSignal): void {
  if (signal.aborted) throw new JobCancelled();
}

/** Waits for `work`, or ends as cancelled as soon as the signal fires. */
export function untilAborted<T>(work: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) return Promise.reject(new JobCancelled());
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(new JobCancelled());
    signal.addEventListener("abort", onAbort, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
  });
}
