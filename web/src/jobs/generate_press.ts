// What one Generate press queues: the refusals that stop it, then one job per preset and batch index.
import { presetOverrides, type PresetOverrides } from "../presets/preset_overrides";
import { presetMode } from "../presets/preset_mode";
import type { Preset } from "../presets/preset_types";
import { gigabytes, incompleteModelsOf } from "./model_scan";
import { providerRow, type Provider } from "./providers";
import { nextJobId, type JobFile, type RenderJob } from "./render_job";

/** The Generate page's controls as read at the press. */
export interface PressControls {
  preset: Preset | null;
  /** "local" stands for anything the page's list does not know. */
  source: Provider;
  /** Trimmed. */
  prompt: string;
  format: string;
  length: string;
  film: string;
  /** A deep copy of the current preset's overrides (null before a preset exists). */
  overrides: PresetOverrides | null;
  native: { model: string; quality: string; frames: number; enhance: boolean };
  cloudVideo: { model: string; seconds: number };
  sourceFile: JobFile | null;
  extras: ReadonlyMap<string, JobFile>;
  stills: readonly JobFile[];
  /** 1 to 16. */
  batch: number;
  batchAll: boolean;
  quickPresets: readonly Preset[];
  /** The project folder name; empty for none. */
  project: string;
}

const MIB = 1024 * 1024;

function incompleteText(preset: Preset): string | null {
  const files = incompleteModelsOf(preset);
  if (files.length === 0) return null;
  const lines = files.map((f) => `${f.rel} (${gigabytes(f.size)} of ${gigabytes(f.expected)} GB)`);
  return [
    "This preset loads a model that is not fully downloaded:",
    ...lines,
    "Finish the download (or pick another preset) and try again.",
  ].join("\n");
}

function missingInputs(c: PressControls, preset: Preset): string | null {
  const f = preset.fields;
  const missing = [...f.images.slice(1), ...f.videos.slice(1)].filter((n) => !c.extras.has(String(n.id)));
  if (missing.length === 0) return null;
  const titles = missing.map((n) => (typeof n.title === "string" && n.title !== "" ? n.title : "input"));
  return `Add the other input${missing.length > 1 ? "s" : ""}: ${titles.join(", ")}`;
}

/** The first reason the press queues nothing, or null. */
export function pressRefusal(c: PressControls): string | null {
  const preset = c.preset!;
  const mode = presetMode(preset);
  const file = c.sourceFile;
  const { engine, modes, sourceLimit } = providerRow(c.source);
  // The preset's models, extra inputs and stills matter only where its own workflow runs.
  const workflow = engine === "comfy";
  if (modes && !modes.allowed.includes(mode)) return modes.refusal;
  if (sourceLimit && file && (file.size > sourceLimit.maxBytes || !sourceLimit.types.includes(file.type)))
    return sourceLimit.refusal;
  if (workflow) {
    const incomplete = incompleteText(preset);
    if (incomplete) return incomplete;
  }
  if (preset.fields.video && !file) return "Drop a video first.";
  if (preset.fields.image && !file) return "Drop an image first.";
  if (file && file.size > 400 * MIB)
    return "That file is over 400 MB. Trim or re-encode it first (the engine uses the first seconds only).";
  if (workflow) {
    const missing = missingInputs(c, preset);
    if (missing) return missing;
    if (preset.fields.multi && c.stills.length === 0)
      return "Add the stills for the sequencer (the Stills tile under the source).";
  }
  return null;
}

const QUALITIES = ["best", "fast", "draft"] as const;
const quality = (q: string) => QUALITIES.find((x) => x === q) ?? "best";

/** The jobs of one press, preset by preset, each with its batch of seeds. */
export function pressJobs(c: PressControls): RenderJob[] {
  const n = Math.min(16, Math.max(1, Math.ceil(c.batch) || 1));
  const presets = providerRow(c.source).engine === "comfy" && c.batchAll ? c.quickPresets : [c.preset!];
  const jobs: RenderJob[] = [];
  for (const preset of presets) {
    const base = preset === c.preset && c.overrides ? c.overrides : presetOverrides(preset);
    for (let d = 0; d < n; d++) {
      const overrides = structuredClone(base);
      if (n > 1 && overrides.seedMode === "fixed") overrides.seed += d;
      jobs.push({
        id: nextJobId(),
        provider: c.source,
        quality: quality(c.native.quality),
        nativeModel: c.native.model,
        nativeFrames: c.native.frames || 49,
        enhance: c.native.enhance,
        cloudModel: c.cloudVideo.model,
        cloudDuration: c.cloudVideo.seconds,
        preset,
        prompt: c.prompt,
        format: c.format,
        length: c.length,
        film: c.film,
        overrides,
        file: c.sourceFile,
        extras: new Map(c.extras),
        stills: [...c.stills],
        status: "pending",
        project: c.project,
      });
    }
  }
  return jobs;
}
