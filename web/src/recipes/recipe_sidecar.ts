// The recipe written beside every render, so the render can be recreated later.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { invoke } from "../host/bridge";
import type { RenderJob } from "../jobs/render_job";

export const APP_NAME = "Tolvane 2.0.0-alpha.3";

export function recipeText(job: RenderJob, created: Date): string {
  const negatives: Record<string, string> = {};
  for (const n of job.preset.negatives) negatives[n.label] = job.ov.negatives[String(n.id)] ?? n.text;
  const recipe = {
    app: APP_NAME,
    created: created.toISOString(),
    provider: job.provider,
    cloudModel: job.cloudModel,
    cloudDuration: job.cloudDuration,
    preset: { id: job.preset.id, label: job.preset.label, file: job.preset.name },
    prompt: job.prompt,
    negatives,
    format: job.format,
    length: job.length,
    film: job.film,
    seed: job.provider === undefined || job.provider === "local" ? (job.seedUsed ?? null) : null,
    values: job.ov.values,
    source: job.file?.name ?? null,
    project: (job.project ?? "").trim(),
    elapsed: job.elapsed ?? null,
  };
  return JSON.stringify(recipe, null, 2);
}

export async function writeRecipeSidecar(job: RenderJob, path: string): Promise<void> {
  try {
    await invoke("write_sidecar", { path, json: recipeText(job, new Date()) });
  } catch (e) {
    logLine(`sidecar ${errorText(e)}`);
  }
}
