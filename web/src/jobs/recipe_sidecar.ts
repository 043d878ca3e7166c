// The recipe written beside every render, so the render can be recreated later.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { invoke } from "../host/bridge";
import { providerOf, type Provider } from "./providers";
import type { RenderJob } from "./render_job";

export const APP_NAME = "Tolvane 2.0.0-alpha.3";

export interface RecipePreset {
  id: string;
  label: string;
  file: string;
}

/** Keys in the order they are written; optional ones are left out when the job has none. */
export interface RecipeSidecar {
  app: string;
  created: string;
  provider?: Provider;
  cloudModel?: string;
  cloudDuration?: number;
  preset: RecipePreset;
  prompt: string;
  negatives: Record<string, string>;
  format: string;
  length: string;
  film: string;
  seed: number | null;
  values: Record<string, unknown>;
  source: string | null;
  project: string;
  elapsed: number | null;
}

/** One entry per negative prompt of the preset, in its order: the job's override, else the preset's text. */
function negativesOf(job: RenderJob): Record<string, string> {
  const overrides = job.overrides.negatives;
  return Object.fromEntries(
    job.preset.negatives.map((n) => {
      const id = String(n.id);
      return [n.label, Object.hasOwn(overrides, id) ? overrides[id]! : n.text];
    }),
  );
}

export function recipeOf(job: RenderJob, created: Date): RecipeSidecar {
  const comfy = providerOf(job).engine === "comfy";
  return {
    app: APP_NAME,
    created: created.toISOString(),
    provider: job.provider,
    cloudModel: job.cloudModel,
    cloudDuration: job.cloudDuration,
    preset: { id: job.preset.id, label: job.preset.label, file: job.preset.name },
    prompt: job.prompt,
    negatives: negativesOf(job),
    format: job.format,
    length: job.length,
    film: job.film,
    seed: comfy ? (job.seedUsed ?? null) : null,
    values: job.overrides.values,
    source: job.file?.name ?? null,
    project: (job.project ?? "").trim(),
    elapsed: job.elapsed ?? null,
  };
}

/** JSON leaves out the keys whose value is undefined, which is how a job without them is written. */
export function recipeText(job: RenderJob, created: Date): string {
  return JSON.stringify(recipeOf(job, created), null, 2);
}

export async function writeRecipeSidecar(job: RenderJob, path: string): Promise<void> {
  try {
    await invoke("write_sidecar", { path, json: recipeText(job, new Date()) });
  } catch (e) {
    logLine(`sidecar ${errorText(e)}`);
  }
}
