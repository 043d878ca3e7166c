// How long ComfyUI has held a prompt without starting it, counted on the strip each second; after a
// minute the strip says so, since a prompt can wait behind another client's work or a stuck node.
import type { JobProgress } from "../core/job_progress";
import type { JobContext } from "./job_context";

const NOT_STARTED_AFTER_S = 60;
export const NOT_STARTED_TEXT = "ComfyUI has not started this prompt yet.";

const waitText = (s: number) => `Queued · ${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;

export interface QueuedWait {
  /** Sees each report of the prompt: "queued" starts the count, anything after it ends it. */
  report(p: JobProgress): void;
  stop(): void;
}

/** `now` is a monotonic clock in milliseconds. */
export function queuedWait(progress: JobContext["progress"], now: () => number = () => performance.now()): QueuedWait {
  let timer: ReturnType<typeof setInterval> | undefined;
  let since = 0;
  const show = () => {
    const s = Math.max(0, Math.floor((now() - since) / 1000));
    progress(6, waitText(s), s >= NOT_STARTED_AFTER_S ? NOT_STARTED_TEXT : "");
  };
  const stop = () => {
    clearInterval(timer);
    timer = undefined;
  };
  return {
    report(p) {
      if (p.status !== "queued") stop();
      else if (timer === undefined) {
        since = now();
        show();
        timer = setInterval(show, 1000);
      }
    },
    stop,
  };
}
