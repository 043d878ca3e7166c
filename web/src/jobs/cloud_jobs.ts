// Queued jobs on the two cloud services: one command call each, sized from the job's Format.
import { fileToDataUrl } from "../engines/native/file_data_url";
import { invoke, reworded, type OutputItem } from "../host/bridge";
import { formatSize } from "../presets/aspect_sizes";
import type { JobContext } from "./job_context";
import { withFilm } from "./native_job";
import type { RenderJob } from "./render_job";

type Orientation = "wide" | "tall" | "square";

function orientation(job: RenderJob, fallback: [number, number]): Orientation {
  const [w, h] = formatSize(job.preset, job.format) ?? fallback;
  return w > h ? "wide" : h > w ? "tall" : "square";
}

const IMAGE_SIZES: Record<Orientation, string> = { wide: "1536x1024", tall: "1024x1536", square: "1024x1024" };
const VIDEO_SIZES: Record<Orientation, string> = { wide: "1280x720", tall: "720x1280", square: "720x720" };

export const cloudImageSize = (job: RenderJob) => IMAGE_SIZES[orientation(job, [1024, 1024])];
export const cloudVideoResolution = (job: RenderJob) => VIDEO_SIZES[orientation(job, [1280, 720])];

export async function runCloudImageJob(job: RenderJob, ctx: JobContext): Promise<OutputItem[]> {
  ctx.showCancel(false);
  ctx.progress(10, "Generating cloud image — uses API credits");
  const item = await invoke("cloud_generate", {
    prompt: withFilm(job.prompt, job.film),
    size: cloudImageSize(job),
    project: job.project ?? "",
  });
  return [item];
}

async function sourceImage(job: RenderJob): Promise<string | null> {
  if (!job.preset.fields.image || !job.file) return null;
  try {
    return await fileToDataUrl(job.file as unknown as Blob & { name: string });
  } catch (e) {
    throw reworded(e, "Cannot read source image");
  }
}

export async function runCloudVideoJob(job: RenderJob, ctx: JobContext): Promise<OutputItem[]> {
  ctx.showCancel(false);
  ctx.progress(10, "LTX cloud video — uses API credits; job status is saved in logs");
  const resolution = cloudVideoResolution(job);
  const image = await sourceImage(job);
  const item = await invoke("cloud_generate_video", {
    prompt: withFilm(job.prompt, job.film),
    seconds: job.cloudDuration || 6,
    model: job.cloudModel || "ltx-2-5-fast",
    resolution,
    project: job.project ?? "",
    image,
  });
  return [item];
}
