// Image and video generation on the standalone engine, and the cancel of the running one.
import type { OutputItem } from "../../host/bridge";
import { sleep } from "../../core/sleep";
import type { JobProgress } from "../../core/job_progress";
import { EngineLost } from "../../core/engine_lost_failure";
import { abandonNativeJob, mayHaveLeftJob } from "./abandon_job";
import { nativePost, newNativeJobId, readNativeJob, submitNativeJob } from "./native_http";

export const DEFAULT_NATIVE_MODEL = "flux3-klein";
const VIDEO_MODELS: ReadonlySet<string> = new Set(["wan-2.2", "ltx-2.5"]);
const POLL_MS = 250;
const NO_REASON_TEXT = "The engine ended the job with an error and gave no reason.";

export interface NativeGenerateRequest {
  prompt: string;
  model?: string;
  seed?: number;
  quality?: "best" | "fast" | "draft";
  enhance?: boolean;
  references?: string[];
  frames?: number;
  width?: number;
  height?: number;
  steps?: number;
}

export type OnProgress = (p: JobProgress) => void;

/**
 * The engine job of one generation, for its cancel. Each caller keeps its own, so a Fusion run and a
 * queued job side by side never cancel or forget each other's job.
 */
export interface NativeJobHandle {
  /** The job's id from just before it is submitted until it ends, else empty. */
  id: string;
  /** Cancel was pressed for it: one pressed while the job is being submitted holds until the engine answers. */
  cancelled: boolean;
}

export function newNativeJob(): NativeJobHandle {
  return { id: "", cancelled: false };
}

const CANCELLED_REPORT: JobProgress = { step: 0, steps: 0, status: "error", message: "Cancelled", kind: "cancelled" };

export function generationTask(model: string | undefined, references: readonly string[] | undefined): string {
  const withInput = (references?.length ?? 0) > 0;
  if (model !== undefined && VIDEO_MODELS.has(model)) return withInput ? "i2v" : "t2v";
  return withInput ? "edit" : "t2i";
}

/**
 * Runs one generation to its end. Engine errors and cancels end as an "error" progress report and an
 * empty answer; transport failures, a lost job and an answer the page gives up on fail, the last after
 * the job was cancelled at the engine. Callers wait for readiness first.
 */
export async function runNativeGenerate(
  request: NativeGenerateRequest,
  onProgress: OnProgress,
  job: NativeJobHandle = newNativeJob(),
): Promise<OutputItem[]> {
  const model = request.model ?? DEFAULT_NATIVE_MODEL;
  job.id = newNativeJobId();
  job.cancelled = false;
  try {
    const task = generationTask(request.model, request.references);
    const id = await submitNativeJob({ ...request, id: job.id, model, task });
    if (job.cancelled) {
      await abandonNativeJob(id);
      onProgress(CANCELLED_REPORT);
      return [];
    }
    job.id = id;
    onProgress({ step: 0, steps: request.steps ?? 16, status: "queued" });
    for (;;) {
      await sleep(POLL_MS);
      const status = await readNativeJob(id);
      if (status.state === "queued") continue;
      if (status.state === "running" || status.state === "cancelling") {
        onProgress({ step: status.step, steps: status.steps, status: "running" });
        continue;
      }
      if (status.state === "done") {
        onProgress({ step: status.steps, steps: status.steps, status: "done" });
        return status.files.map((filename) => ({ filename, subfolder: "", type: "output" }));
      }
      if (status.state === "cancelled") onProgress(CANCELLED_REPORT);
      else onProgress({ step: 0, steps: 0, status: "error", message: status.message || NO_REASON_TEXT });
      return [];
    }
  } catch (failure) {
    if (mayHaveLeftJob(failure)) await abandonNativeJob(job.id);
    // The user's Cancel came first: the job ends cancelled, not in the failure that overtook it.
    if (!job.cancelled || failure instanceof EngineLost) throw failure;
    onProgress(CANCELLED_REPORT);
    return [];
  } finally {
    job.id = "";
    job.cancelled = false;
  }
}

/**
 * Asks the engine to cancel the handle's generation; when it runs no job, nothing is sent. Pressed
 * while the job is being submitted, the engine may not know it yet: the generation cancels it again
 * once the engine has answered.
 */
export async function cancelNativeJob(job: NativeJobHandle): Promise<void> {
  if (!job.id) return;
  job.cancelled = true;
  try {
    await nativePost(`/v1/jobs/${encodeURIComponent(job.id)}/cancel`, {});
  } catch {
    // the generation's own poll reports how it ended
  }
}
