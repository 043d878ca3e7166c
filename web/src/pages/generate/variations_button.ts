// "4 variations" under the result pane.
import { lastFinishedJob, runQueue } from "../../jobs/queue_runner";
import { type RenderJob } from "../../jobs/render_job";
import { appendJob } from "../../jobs/job_list";
import { variationJobs } from "../../jobs/variations";
import { need } from "../../ui/el";
import { setProgress } from "./feedback";

/** The render whose variations were last queued: once is enough, a second press (a double click) is void. */
let varied: RenderJob | null = null;

/** The button works for a finished render whose variations are not queued yet. */
export function variationsAvailable(): boolean {
  const job = lastFinishedJob();
  return job !== null && job !== varied;
}

function queueVariations(): void {
  const job = lastFinishedJob();
  if (!job || job === varied) return;
  varied = job;
  need<HTMLButtonElement>("btn-vars").disabled = true;
  variationJobs(job).forEach(appendJob);
  void runQueue();
  setProgress(0, "4 variations queued");
}

export function wireVariations(): void {
  need("btn-vars").addEventListener("click", queueVariations);
}
