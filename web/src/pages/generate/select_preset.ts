// Making a preset current: every control of the page follows it.
import { standaloneMode, presetsConfig } from "../../presets/presets_config";
import { isNativePreset } from "../../presets/native_presets";
import type { Preset } from "../../presets/preset_types";
import { el, need } from "../../ui/el";
import { buildAdvancedPanel } from "./advanced_panel";
import { buildExtraInputs } from "./extra_inputs";
import { presetMode } from "../../presets/preset_mode";
import { MODE_SUBTITLES } from "./modes";
import { markPickedPreset } from "./preset_picker";
import { presetPromptText } from "./preset_prompt";
import { presetDescription } from "../../presets/preset_texts";
import { updateRunMeta } from "./run_meta";
import { updateShotBuilder } from "./shot_builder";
import { applySourceKind } from "./source_input";
import { setCurrentPreset } from "../../presets/current_preset";
import { showMode } from "./shown_mode";

const hasImage = (p: Preset) => !!p.fields.image || p.fields.images.length > 0;
const hasVideo = (p: Preset) => !!p.fields.video || p.fields.videos.length > 0;

// A later selection wins even when an earlier one's prompt read answers last.
let selection = 0;
let promptTaken: Promise<void> = Promise.resolve();

/** Settles once the last selected preset's own prompt has been looked up and put in place. */
export function presetPromptTaken(): Promise<void> {
  return promptTaken;
}

function showRows(p: Preset): void {
  const f = p.fields;
  need("film-row").hidden = !f.film;
  need("format-row").hidden = f.size.length === 0 && f.sizeDrivers.length === 0;
  // A built-in preset's clip length is the engine's own "Clip length" control.
  need("length-row").hidden = f.frames.length === 0 || isNativePreset(p);
  const pane = need("source-pane");
  const dimmed = !hasImage(p) && !hasVideo(p);
  pane.classList.toggle("dimmed", dimmed);
  pane.setAttribute("aria-hidden", String(dimmed));
}

async function takePresetPrompt(p: Preset, token: number): Promise<void> {
  const text = await presetPromptText(p).catch(() => "");
  if (token !== selection) return;
  const prompt = need<HTMLTextAreaElement>("prompt");
  if (text.trim() !== "") prompt.value = text;
  else if (prompt.value.trim() === "") prompt.value = presetsConfig().defaultPrompt ?? "";
  updateShotBuilder();
}

export function selectPreset(p: Preset): void {
  const token = ++selection;
  setCurrentPreset(p);
  markPickedPreset(p);
  need("preset-desc").replaceChildren(el("strong", {}, [p.folder]), " ", presetDescription(p));
  showRows(p);
  buildExtraInputs(p);
  const mode = presetMode(p);
  need("page-title").textContent = mode;
  need("page-sub").textContent = MODE_SUBTITLES[mode];
  need("result-empty").textContent = p.fields.still ? "Image appears here" : "Video appears here";
  applySourceKind(hasVideo(p));
  need("describe").hidden = standaloneMode() || hasVideo(p) || !hasImage(p);
  showMode(mode);
  buildAdvancedPanel(p);
  updateRunMeta();
  promptTaken = takePresetPrompt(p, token);
}
