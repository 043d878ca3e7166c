// What the pages show of the queue: each page registers the parts it draws (Generate its progress strip
// and result pane, Storyboard its shots); the queue tells every registered part,
// in the order the pages registered.
import type { OutputItem } from "../host/bridge";
import type { JobFile, RenderJob } from "./render_job";

export interface QueueView {
  progress(percent: number, text: string, eta: string): void;
  /** The error's sentence, and apart from it what the engine itself said, when it said something. */
  showError(text: string, engineWords?: string): void;
  showCancel(shown: boolean): void;
  /** A job started (true) or the queue ran dry (false). */
  setRunning(running: boolean): void;
  /** A render to show as the result; `source` is the finished job's source file, else null. */
  showResult(item: OutputItem, source: JobFile | null): void;
  /** A storyboard shot's job ended, done or failed. */
  shotEnded(job: RenderJob): void;
  /** A render finished: a short sound. */
  playDoneTone(): void;
}

const views: Partial<QueueView>[] = [];

export function registerQueueView(view: Partial<QueueView>): void {
  views.push(view);
}

/** Tells every view that registered the part. */
export const queueViews: QueueView = {
  progress: (percent, text, eta) => views.forEach((v) => v.progress?.(percent, text, eta)),
  showError: (text, engineWords) => views.forEach((v) => v.showError?.(text, engineWords)),
  showCancel: (shown) => views.forEach((v) => v.showCancel?.(shown)),
  setRunning: (running) => views.forEach((v) => v.setRunning?.(running)),
  showResult: (item, source) => views.forEach((v) => v.showResult?.(item, source)),
  shotEnded: (job) => views.forEach((v) => v.shotEnded?.(job)),
  playDoneTone: () => views.forEach((v) => v.playDoneTone?.()),
};
