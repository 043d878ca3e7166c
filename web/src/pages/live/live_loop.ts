// The live preview's loop: one AI frame in flight, each loop run checking its own token so that a
// Stop followed by a Start never leaves two loops feeding the queue.
import type { OutputItem } from "../../host/bridge";
import type { RenderJob } from "../../jobs/render_job";

export const BUSY_WAIT_MS = 150;
export const NO_PICTURE_WAIT_MS = 100;
export const RENDER_STEP_MS = 100;
export const AFTER_FRAME_MS = 120;
/** How long a source may show no picture before the loop gives up. */
export const NO_PICTURE_TIMEOUT_MS = 10_000;

export const NO_PICTURE_TEXT =
  "The capture source gives no picture. Check the camera or the shared window, then press Start again.";
export const RENDERING_TEXT = "Rendering local preview. First-frame model loading may take longer…";

export interface LoopDeps {
  /** Whether another job runs or waits in the queue. */
  queueBusy(): boolean;
  /** Whether the source shows a picture yet. */
  hasPicture(): boolean;
  /** The centred square of the source as PNG, or null when encoding gives nothing. */
  grabFrame(): Promise<Blob | null>;
  makeJob(png: Blob): RenderJob;
  /** Puts the job at the end of the queue and runs the queue. */
  enqueue(job: RenderJob): void;
  /** Takes the job out of the queue's list and redraws it. */
  dismiss(job: RenderJob): void;
  discard(item: OutputItem): Promise<void>;
  /** Readies the job's frame off screen; the answer puts it on screen at once, in place of the one shown. */
  readyFrame(job: RenderJob): Promise<() => void>;
  /** The job's frame is on screen, the one Save keeps from now on; it took `seconds`. */
  frameKept(job: RenderJob, seconds: number): void;
  status(text: string): void;
  now(): number;
  wait(ms: number): Promise<void>;
}

export const frameRateText = (seconds: number, resolution: number): string =>
  `AI frame rate: ${(1 / seconds).toFixed(2)} fps · ${seconds.toFixed(2)} s/frame · ${resolution} × ${resolution} · local only`;

export class LoopFailure extends Error {}

let token = 0;
/** The last live job that finished with a result, the frame on screen; it outlives a stop. */
let kept: RenderJob | null = null;
/** The frames a Save copies now, each with the discard the loop left for when the copies end. */
const copying = new Map<OutputItem, { copies: number; discard?: () => Promise<void> }>();

/** A new run token; every older loop ends at its next check. */
export function newRun(): number {
  token += 1;
  return token;
}

export const isCurrent = (run: number): boolean => run === token;

const isTemp = (item: OutputItem | undefined): item is OutputItem => item?.type === "temp";

async function discardQuietly(item: OutputItem | undefined, deps: LoopDeps): Promise<void> {
  if (!isTemp(item)) return;
  const copy = copying.get(item);
  if (copy) copy.discard = () => deps.discard(item);
  else await deps.discard(item).catch(() => undefined);
}

/**
 * Copies the kept frame with `copy`; however many frames replace it meanwhile, its file stays until the
 * copy is done. Answers the frame's job and its copy, or null when no frame is kept.
 */
export async function copyKeptFrame(
  copy: (item: OutputItem) => Promise<OutputItem>,
): Promise<{ job: RenderJob; copied: OutputItem } | null> {
  const job = kept;
  const item = job?.result;
  if (!job || !item) return null;
  const held = copying.get(item) ?? { copies: 0 };
  held.copies += 1;
  copying.set(item, held);
  try {
    return { job, copied: await copy(item) };
  } finally {
    held.copies -= 1;
    if (held.copies === 0) {
      copying.delete(item);
      await held.discard?.().catch(() => undefined);
    }
  }
}

/** Waits while the job is in the queue; a Stop cancels or interrupts it, so this ends too. */
async function untilSettled(job: RenderJob, deps: LoopDeps): Promise<void> {
  while (job.status === "pending" || job.status === "running") await deps.wait(RENDER_STEP_MS);
}

/** Runs until the run token changes; throws a LoopFailure with the text to show when a frame fails. */
export async function runLoop(run: number, deps: LoopDeps): Promise<void> {
  let noPictureSince: number | null = null;
  while (isCurrent(run)) {
    if (deps.queueBusy()) {
      await deps.wait(BUSY_WAIT_MS);
      continue;
    }
    if (!deps.hasPicture()) {
      noPictureSince ??= deps.now();
      if (deps.now() - noPictureSince >= NO_PICTURE_TIMEOUT_MS) throw new LoopFailure(NO_PICTURE_TEXT);
      await deps.wait(NO_PICTURE_WAIT_MS);
      continue;
    }
    noPictureSince = null;
    const png = await deps.grabFrame();
    if (!png || !isCurrent(run)) return;
    const job = deps.makeJob(png);
    const started = deps.now();
    deps.enqueue(job);
    deps.status(RENDERING_TEXT);
    await untilSettled(job, deps);
    deps.dismiss(job);
    if (!isCurrent(run)) {
      // Stopped meanwhile: a frame that arrives now is shown nowhere and kept nowhere.
      await discardQuietly(job.result, deps);
      return;
    }
    if (job.status === "done" && job.result) {
      const seconds = (deps.now() - started) / 1000;
      // Decoded before it replaces the frame shown, so that the frame on screen is always the kept one.
      const show = await deps.readyFrame(job);
      if (!isCurrent(run)) {
        await discardQuietly(job.result, deps);
        return;
      }
      const previous = kept;
      // Kept and shown in one step, before any wait: Save keeps exactly the frame on screen.
      kept = job;
      show();
      deps.frameKept(job, seconds);
      if (previous !== job) await discardQuietly(previous?.result, deps);
    } else if (job.status === "failed") {
      throw new LoopFailure(job.error || "Live inference failed");
    }
    await deps.wait(AFTER_FRAME_MS);
  }
}
