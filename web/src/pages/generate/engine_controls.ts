// The generation source and the standalone engine's model list, and the modes each allows.
import { PROVIDERS, providerRow } from "../../jobs/providers";
import { presetList } from "../../presets/preset_list";
import { el, need } from "../../ui/el";
import { generateState } from "./generate_state";
import { type ModeName } from "../../presets/preset_mode";
import { isVideoMode } from "./modes";
import { setMode } from "./mode_bar";
import { generationSource } from "./read_controls";
import { currentPreset } from "../../presets/current_preset";
import { setChosenModel, setEngineModels } from "../../presets/generate_choices";
import { shortModelName } from "./preflight_estimate";

const VIDEO_MODELS = new Set(["wan-2.2", "ltx-2.5"]);
const NO_EDIT_MODELS = new Set(["z-image-turbo", "qwen-image", "ideogram-4"]);
const ENHANCING_MODEL = "flux3-klein";

export const isVideoModel = (model: string) => VIDEO_MODELS.has(model);

const VIDEO_QUALITY: [string, string, string] = [
  "Best — 30 steps with guidance",
  "Fast — 20 steps",
  "Draft — 12 steps, softer",
];

/** Option texts of "best", "fast" and "draft" for each model. */
const QUALITY_TEXTS: Record<string, [string, string, string]> = {
  "flux3-klein": ["Best — 16 steps", "Fast — 8 steps, about 2x quicker", "Draft — 4 steps, softer"],
  "z-image-turbo": ["Best — 9 steps", "Fast — 9 steps", "Draft — 6 steps, softer"],
  "qwen-image": ["Best — 20 steps with guidance, slow", "Fast — 4 steps (Lightning)", "Draft — 4 steps (Lightning)"],
  "ideogram-4": ["Best — 48 steps, slow", "Fast — 24 steps", "Draft — 12 steps, softer"],
  "wan-2.2": VIDEO_QUALITY,
  "ltx-2.5": VIDEO_QUALITY,
};

/** The mode a source or model change moves to, or null when the current one may stay. */
export function modeForSource(source: string, model: string, mode: ModeName): ModeName | null {
  const { engine, modes } = providerRow(source);
  if (modes) return modes.allowed.includes(mode) ? null : (modes.allowed[0] ?? null);
  if (engine !== "standalone") return null;
  if (isVideoModel(model)) return isVideoMode(mode) ? null : "Text to Video";
  return mode === "Text to Image" || mode === "Image to Image" ? null : "Text to Image";
}

export function modeForModel(model: string, mode: ModeName): ModeName | null {
  if (isVideoModel(model)) return isVideoMode(mode) ? null : "Text to Video";
  if (isVideoMode(mode) || (NO_EDIT_MODELS.has(model) && mode === "Image to Image")) return "Text to Image";
  return null;
}

function onSourceChange(): void {
  const source = generationSource(need<HTMLSelectElement>("generation-source").value);
  for (const p of PROVIDERS) if (p.controls) need(p.controls).hidden = p.id !== source;
  if (presetList.length === 0) return;
  const next = modeForSource(source, need<HTMLSelectElement>("native-model").value, generateState.currentMode);
  if (next) setMode(next);
}

function onModelChange(): void {
  const model = need<HTMLSelectElement>("native-model").value;
  setChosenModel(model);
  need("native-length-wrap").hidden = !isVideoModel(model);
  const enhance = need<HTMLInputElement>("native-enhance");
  enhance.disabled = model !== ENHANCING_MODEL;
  if (enhance.disabled) enhance.checked = false;
  const texts = QUALITY_TEXTS[model] ?? QUALITY_TEXTS[ENHANCING_MODEL]!;
  need<HTMLSelectElement>("native-quality")
    .querySelectorAll("option")
    .forEach((o, i) => (o.textContent = texts[i] ?? ""));
  const source = providerRow(need<HTMLSelectElement>("generation-source").value);
  if (presetList.length === 0 || !currentPreset() || source.engine !== "standalone") return;
  const next = modeForModel(model, generateState.currentMode);
  if (next) setMode(next);
}

export function wireEngineControls(): void {
  const sources = need<HTMLSelectElement>("generation-source");
  sources.replaceChildren(...PROVIDERS.map((p) => el("option", { value: p.id }, [p.label])));
  sources.addEventListener("change", onSourceChange);
  const models = need<HTMLSelectElement>("native-model");
  models.addEventListener("change", onModelChange);
  setEngineModels([...models.options].map((o) => ({ value: o.value, name: shortModelName(o.textContent ?? "") })));
  onSourceChange();
  onModelChange();
}
