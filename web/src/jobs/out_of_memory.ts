// The one automatic retry of a job that failed for lack of GPU memory.
import { requeueCopy, type RenderJob } from "./render_job";
import { appendJob } from "./job_list";

const RETRY_NOTE =
  " — GPU memory was freed and the job queued again once. If it fails again, choose a smaller Format or shorter Length.";
const SETTLE_MS = 1500;

export interface RetryDeps {
  freeEngineMemory(): Promise<void>;
  wait(ms: number): Promise<void>;
  showError(text: string): void;
}

/** Answers whether a copy was queued. */
export async function retryAfterOom(job: RenderJob, deps: RetryDeps): Promise<boolean> {
  if (job.retried || job.status !== "failed" || job.outOfMemory !== true) return false;
  await deps.freeEngineMemory();
  await deps.wait(SETTLE_MS);
  appendJob({ ...requeueCopy(job), retried: true });
  job.error = `${job.error ?? ""}${RETRY_NOTE}`;
  deps.showError(job.error);
  return true;
}
