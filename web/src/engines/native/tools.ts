// The result tools of the standalone engine: each waits for the engine, posts one job and follows it.
import { sleep } from "../../core/sleep";
import { waitNativeReady } from "./wait_ready";
import { abandonNativeJob, mayHaveLeftJob } from "./abandon_job";
import { newNativeJobId, readNativeJob, submitNativeJob, type NativeJobStatus } from "./native_http";
import type { OnProgress } from "./generate";
import { HostFailure } from "../../host/bridge";

interface ToolKind {
  model: string;
  periodMs: number;
  failure: string;
}

const POST: ToolKind = { model: "post", periodMs: 500, failure: "Post-processing failed" };
const VISION: ToolKind = { model: "vision", periodMs: 500, failure: "Vision tool failed" };
const FILL: ToolKind = { model: "flux3-klein", periodMs: 500, failure: "Fill failed" };
const AUDIO: ToolKind = { model: "audio", periodMs: 500, failure: "Audio job failed" };
const FX: ToolKind = { model: "fx", periodMs: 400, failure: "Effect failed" };

async function runTool(
  kind: ToolKind,
  body: Record<string, unknown>,
  onProgress: OnProgress,
): Promise<NativeJobStatus> {
  await waitNativeReady((message) => onProgress({ step: 0, steps: 0, status: "queued", message }));
  const named = newNativeJobId();
  let id: string;
  try {
    id = await submitNativeJob({ model: kind.model, ...body, id: named });
  } catch (failure) {
    // A submission whose answer never came may still have given the engine the job.
    if (mayHaveLeftJob(failure)) await abandonNativeJob(named);
    throw failure;
  }
  for (;;) {
    await sleep(kind.periodMs);
    const job = await readNativeJob(id);
    if (job.state === "done") return job;
    if (job.state === "error" || job.state === "cancelled")
      throw new HostFailure(job.message || kind.failure, job.state === "cancelled" ? "cancelled" : "other");
    onProgress({ step: job.step, steps: job.steps, status: job.state === "queued" ? "queued" : "running" });
  }
}

/** The first result file; a finished job that names none is a failure, not an empty success. */
async function runFileTool(kind: ToolKind, body: Record<string, unknown>, onProgress: OnProgress): Promise<string> {
  const file = (await runTool(kind, body, onProgress)).files[0];
  if (file === undefined) throw new HostFailure(kind.failure, "engine_unreadable");
  return file;
}

export function runNativePost(
  task: "upscale" | "interpolate",
  source: string,
  params: { scale?: number; factor?: number },
  onProgress: OnProgress,
): Promise<string> {
  return runFileTool(POST, { task, prompt: "post", source, ...params }, onProgress);
}

export function runNativeVision(task: string, source: string, onProgress: OnProgress): Promise<string> {
  return runFileTool(VISION, { task, prompt: "vision", source }, onProgress);
}

export interface FillParams {
  mask?: string;
  pad?: [number, number, number, number];
  feather: number;
}

export function runNativeFill(
  task: "inpaint" | "outpaint",
  source: string,
  prompt: string,
  params: FillParams,
  onProgress: OnProgress,
): Promise<string> {
  const body = { task, prompt: prompt || "continue the scene naturally", source, quality: "fast", ...params };
  return runFileTool(FILL, body, onProgress);
}

export interface AudioResult {
  files: string[];
  caption: string;
}

/** `params` holds the task's own fields; "speak" gives its script as `prompt`. */
export async function runNativeAudio(
  task: string,
  params: Record<string, unknown>,
  onProgress: OnProgress,
): Promise<AudioResult> {
  const job = await runTool(AUDIO, { task, prompt: "audio", ...params }, onProgress);
  return { files: job.files, caption: job.caption };
}

/** A blank numeric field reads as NaN; such values, and unset ones, are not sent. */
export function sendableParams(params: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(params).filter(([, v]) => v !== undefined && !(typeof v === "number" && !Number.isFinite(v))),
  );
}

export function runNativeFx(
  task: string,
  source: string,
  params: Record<string, unknown>,
  onProgress: OnProgress,
): Promise<string> {
  return runFileTool(FX, { task, prompt: "fx", source, ...sendableParams(params) }, onProgress);
}
