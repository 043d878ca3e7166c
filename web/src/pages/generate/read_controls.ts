// The Generate page's controls read at one moment into a plain record, so a press queues what it saw.
import type { PressControls } from "../../jobs/generate_press";
import { providerRow, type Provider } from "../../jobs/providers";
import { presetList } from "../../presets/preset_list";
import { presetOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import { need } from "../../ui/el";
import { generateState } from "./generate_state";
import { type ModeName } from "../../presets/preset_mode";
import { currentProject } from "./project_field";
import { quickPresets } from "./quick_presets";
import { presetsConfig } from "../../presets/presets_config";
import { currentPreset } from "../../presets/current_preset";

/** The page's reading of its controls: what a press needs, with the page's own file kinds and mode. */
export interface GenerateControls extends PressControls {
  mode: ModeName;
  sourceFile: File | null;
  /** A copy: later tile changes do not reach a queued job. */
  extras: Map<string, File>;
  stills: File[];
  /** The quick presets of the current mode that exist (what "All quick presets" runs). */
  quickPresets: Preset[];
}

export const MAX_BATCH = 16;

/** Renders per press: a fraction counts as the next whole number, anything unreadable or below 1 as 1. */
export function batchCount(text: string): number {
  const n = Number(text.trim());
  if (text.trim() === "" || !Number.isFinite(n) || n <= 0) return 1;
  return Math.min(MAX_BATCH, Math.ceil(n));
}

export function generationSource(value: string): Provider {
  return providerRow(value).id;
}

const value = (id: string) => need<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(id).value;
const checked = (id: string) => need<HTMLInputElement>(id).checked;

function wholeOr(text: string, fallback: number): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) ? n : fallback;
}

export function readGenerateControls(): GenerateControls {
  const preset = currentPreset();
  const mode = generateState.currentMode;
  return {
    preset,
    mode,
    source: generationSource(value("generation-source")),
    prompt: value("prompt").trim(),
    format: value("format") || "Default",
    length: value("length") || "Default",
    film: value("film"),
    overrides: preset ? structuredClone(presetOverrides(preset)) : null,
    native: {
      model: value("native-model"),
      quality: value("native-quality"),
      frames: wholeOr(value("native-length"), 49),
      enhance: checked("native-enhance"),
    },
    cloudVideo: { model: value("cloud-video-model"), seconds: wholeOr(value("cloud-video-seconds"), 6) },
    sourceFile: generateState.sourceFile,
    extras: new Map(generateState.extraInputs),
    stills: [...generateState.sequencerStills],
    batch: batchCount(value("batch-n")),
    batchAll: checked("batch-all"),
    quickPresets: quickPresets(mode, presetList, presetsConfig()),
    project: currentProject(),
  };
}
