// The Generate page's controls read at one moment into a plain record, so a press queues what it saw.
import type { PressControls } from "../../jobs/generate_press";
import { providerRow, type Provider } from "../../jobs/providers";
import { presetList } from "../../presets/preset_list";
import { presetOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import { need } from "../../ui/el";
import { NumberField, numbersProblem } from "../../ui/number_field";
import { advancedNumbers } from "./advanced_panel";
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
  /** Why a typed number holds no value (the press is refused), or null. */
  numbersProblem: string | null;
}

export const MAX_BATCH = 16;

let batch: NumberField | null = null;

/** Renders per press: a whole number from 1 to MAX_BATCH. */
export function wireBatchField(): void {
  const input = need<HTMLInputElement>("batch-n");
  batch = new NumberField(input, { min: 1, max: MAX_BATCH, whole: true }, "Renders per press", 1);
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
  // First, so the values below are what the fields show.
  const numbers = numbersProblem([...(batch ? [batch] : []), ...advancedNumbers()]);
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
    batch: batch?.value ?? 1,
    batchAll: checked("batch-all"),
    quickPresets: quickPresets(mode, presetList, presetsConfig()),
    project: currentProject(),
    numbersProblem: numbers,
  };
}
