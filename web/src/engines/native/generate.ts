// Image and video generation on the standalone engine, and the cancel of the running one.
import type { OutputItem } from "../../host/bridge";
import { sleep } from "../../core/sleep";
import type { JobProgress } from "../comfy/types";
import { nativePost, readNativeJob, submitNativeJob } from "./native_http";

export const DEFAULT_NATIVE_MODEL = "flux3-klein";
const VIDEO_MODELS: ReadonlySet<string> = new Set(["wan-2.2", "ltx-2.5"]);
const POLL_MS = 250;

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

let currentId = "";

export function generationTask(model: string | undefined, references: readonly string[] | undefined): string {
  const withInput = (references?.length ?? 0) > 0;
  if (model !== undefined && VIDEO_MODELS.has(model)) return withInput ? "i2v" : "t2v";
  return withInput ? "edit" : "t2i";
}

/**
 * Runs one generation to its end. Engine errors and cancels end as an "error" progress report and an
 * empty answer; transport failures and a lost job fail. Callers wait for readiness first.
 */
export async function runNativeGenerate(request: NativeGenerateRequest, onProgress: OnProgress): Promise<OutputItem[]> {
  const model = request.model ?? DEFAULT_NATIVE_MODEL;
  try {
    const id = await submitNativeJob({ ...request, model, task: generationTask(request.model, request.references) });
    currentId = id;
    onProgress({ step: 0, steps: request.steps ?? 16, status: "queued" });
    for (;;) {
      await sleep(POLL_MS);
      const job = await readNativeJob(id);
      if (job.state === "queued") continue;
      if (job.state === "running" || job.state === "cancelling") {
        onProgress({ step: job.step, steps: job.steps, status: "running" });
        continue;
      }
      if (job.state === "done") {
        onProgress({ step: job.steps, steps: job.steps, status: "done" });
        return job.files.map((filename) => ({ filename, subfolder: "", type: "output" }));
      }
      const message = job.state === "cancelled" ? "Cancelled" : job.message || "Engine error";
      onProgress({ step: 0, steps: 0, status: "error", message });
      return [];
    }
  } finally {
    currentId = "";
  }
}

/** Asks the engine to cancel the running generation; nothing runs, nothing is sent. */
export async function cancelNativeJob(): Promise<void> {
  if (!currentId) return;
  try {
    await nativePost(`/v1/jobs/${encodeURIComponent(currentId)}/cancel`, {});
  } catch {
    // the generation's own poll reports how it ended
  }
}
