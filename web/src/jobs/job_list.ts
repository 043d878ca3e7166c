// The page's one list of render jobs, oldest first. The list itself is private: parts read it through
// these functions, change it through them, and watch it through a subscription.
import type { JobStatus, RenderJob } from "./render_job";

export type JobChange = "append" | "remove" | "change";
export type JobWatcher = (change: JobChange, job: RenderJob) => void;

const jobs: RenderJob[] = [];
const watchers: JobWatcher[] = [];

function tell(change: JobChange, job: RenderJob): void {
  for (const watcher of watchers) watcher(change, job);
}

/** Called after every job appended or removed and every change of a job's status or outcome. */
export function watchJobs(watcher: JobWatcher): void {
  watchers.push(watcher);
}

/** A copy of the list, oldest first. */
export function listJobs(): RenderJob[] {
  return [...jobs];
}

export function appendJob(job: RenderJob): void {
  jobs.push(job);
  tell("append", job);
}

export function removeJob(job: RenderJob): void {
  const at = jobs.indexOf(job);
  if (at < 0) return;
  jobs.splice(at, 1);
  tell("remove", job);
}

/** Tells the watchers that `job` changed; the queue calls it once its fields are set. */
export function jobChanged(job: RenderJob): void {
  tell("change", job);
}

export function setJobStatus(job: RenderJob, status: JobStatus): void {
  job.status = status;
  jobChanged(job);
}

export function firstPendingJob(): RenderJob | undefined {
  return jobs.find((j) => j.status === "pending");
}

export function hasPendingJobs(): boolean {
  return firstPendingJob() !== undefined;
}

export function countJobs(status: JobStatus): number {
  return jobs.filter((j) => j.status === status).length;
}
