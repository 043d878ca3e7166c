// A queued job on the standalone engine: its refusals, its size and the request it sends.
import { fileToDataUrl } from "../engines/native/file_data_url";
import { newNativeJob, runNativeGenerate, type NativeGenerateRequest } from "../engines/native/generate";
import { waitNativeReady } from "../engines/native/wait_ready";
import { HostFailure, invoke, type OutputItem } from "../host/bridge";
import { formatSize } from "../presets/aspect_sizes";
import { presetMode } from "../presets/preset_mode";
import { stopIfCancelled, untilAborted, type JobContext } from "./job_context";
import type { JobFile, RenderJob } from "./render_job";

const VIDEO_BUDGET: Record<string, number> = { "ltx-2.5": 640 * 384, "wan-2.2": 832 * 480 };

const snap = (x: number, grid: number, lo: number, hi: number) =>
  Math.min(hi, Math.max(lo, Math.floor(x / grid + 0.5) * grid));

export function isNativeVideoModel(model: string | undefined): boolean {
  return model !== undefined && model in VIDEO_BUDGET;
}

/** Width and height sent for a base size; none for an edit, which keeps the reference's size. */
export function nativeSize(model: string | undefined, edit: boolean, base: [number, number]): [number, number] | null {
  if (isNativeVideoModel(model)) {
    const aspect = base[0] / base[1];
    const s = Math.sqrt(VIDEO_BUDGET[model!]! / aspect);
    return [snap(s * aspect, 32, 256, 1280), snap(s, 32, 256, 1280)];
  }
  if (edit) return null;
  return [snap(base[0], 16, 256, 2048), snap(base[1], 16, 256, 2048)];
}

/** Why the job cannot run on the standalone engine, or null. */
export function nativeRefusal(job: RenderJob): string | null {
  const mode = presetMode(job.preset);
  const video = isNativeVideoModel(job.nativeModel);
  const wantsVideo = mode === "Text to Video" || mode === "Image to Video";
  if (video && !wantsVideo) return "Video models need the Text to Video or Image to Video mode.";
  if (!video && wantsVideo) return "Pick Wan 2.2 or LTX 2.5 in the Zorv Engine model list to make video.";
  if (video && mode === "Image to Video" && !job.file) return "Drop a start image first.";
  if (mode === "Image to Image") {
    if ((job.nativeModel ?? "flux3-klein") !== "flux3-klein")
      return "This model has no edit mode yet. Use FLUX 3 Klein for Image to Image.";
    if (!job.file && job.extras.size === 0) return "Drop an image first.";
  }
  return null;
}

export const withFilm = (prompt: string, film: string) => (film === "" ? prompt : `${prompt}, ${film}`);

export interface NativeDeps {
  imageSize(file: JobFile): Promise<[number, number]>;
  dataUrl(file: JobFile): Promise<string>;
  /** The output folder's clock now: the job's result must be made after it. */
  outputMark(): Promise<string>;
}

async function decodedSize(file: JobFile): Promise<[number, number]> {
  const bitmap = await createImageBitmap(file as unknown as Blob);
  try {
    return [bitmap.width, bitmap.height];
  } finally {
    bitmap.close();
  }
}

const pageDeps: NativeDeps = {
  imageSize: decodedSize,
  dataUrl: (f) => fileToDataUrl(f as unknown as Blob & { name: string }),
  outputMark: () => invoke("output_mark"),
};

export async function nativeRequest(job: RenderJob, deps: NativeDeps): Promise<NativeGenerateRequest> {
  const mode = presetMode(job.preset);
  const edit = mode === "Image to Image";
  const video = isNativeVideoModel(job.nativeModel);
  const startImage = video && mode === "Image to Video" && job.file !== null;
  let references: string[] = [];
  if (startImage) references = [await deps.dataUrl(job.file!)];
  else if (edit) {
    const files = [...(job.file ? [job.file] : []), ...job.extras.values()];
    references = await Promise.all(files.map((f) => deps.dataUrl(f)));
  }
  const base = startImage
    ? await deps.imageSize(job.file!)
    : (formatSize(job.preset, job.format) ?? ([1024, 1024] as [number, number]));
  const size = nativeSize(job.nativeModel, edit, base);
  const model = job.nativeModel ?? "";
  return {
    prompt: withFilm(job.prompt, job.film),
    ...(job.nativeModel ? { model: job.nativeModel } : {}),
    ...(job.overrides.seedMode === "fixed" ? { seed: job.overrides.seed } : {}),
    ...(job.quality ? { quality: job.quality } : {}),
    enhance: !edit && (model === "" || model === "flux3-klein") ? !!job.enhance : false,
    ...(references.length > 0 ? { references } : {}),
    ...(video ? { frames: job.nativeFrames ?? 49 } : {}),
    ...(size ? { width: size[0], height: size[1] } : {}),
  };
}

/** The queue runs one job at a time; its engine job is its own, apart from the Fusion page's. */
export const queuedNativeJob = newNativeJob();

export async function runNativeJob(
  job: RenderJob,
  ctx: JobContext,
  deps: NativeDeps = pageDeps,
): Promise<OutputItem[]> {
  ctx.progress(2, "Starting Zorv Engine");
  await untilAborted(
    waitNativeReady((text) => ctx.progress(4, text)),
    ctx.signal,
  );
  const refusal = nativeRefusal(job);
  if (refusal) throw new HostFailure(refusal, "unsupported");
  const request = await nativeRequest(job, deps);
  stopIfCancelled(ctx.signal);
  job.resultsSince = await deps.outputMark();
  stopIfCancelled(ctx.signal);
  return runNativeGenerate(request, (p) => ctx.report(p), queuedNativeJob);
}
