// "4 variations" under the result pane.
import { lastFinishedJob, runQueue } from "../../jobs/queue_runner";
import { appendJob } from "../../jobs/render_job";
import { variationJobs } from "../../jobs/variations";
import { need } from "../../ui/el";
import { renderQueueList } from "../queue/queue_page";
import { setProgress } from "./feedback";

function queueVariations(): void {
  const job = lastFinishedJob();
  if (!job) return;
  variationJobs(job).forEach(appendJob);
  renderQueueList();
  void runQueue();
  setProgress(0, "4 variations queued");
}

export function wireVariations(): void {
  need("btn-vars").addEventListener("click", queueVariations);
}
