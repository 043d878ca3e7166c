// "My looks": saving the page's current preset and choices under a name, applying and deleting them.
import { presetList } from "../../presets/preset_list";
import { presetOverrides, replacePresetOverrides } from "../../presets/preset_overrides";
import { loadLooks, saveLooks, withLook, withoutLook, type Look } from "../../recipes/looks";
import { el, need } from "../../ui/el";
import { buildAdvancedPanel } from "./advanced_panel";
import { showError } from "./feedback";
import { updateRunMeta } from "./run_meta";
import { presetPromptTaken, selectPreset } from "./select_preset";
import { updateShotBuilder } from "./shot_builder";
import { currentPreset } from "../../presets/current_preset";

const select = () => need<HTMLSelectElement>("looks");
const value = (id: string) => need<HTMLSelectElement | HTMLTextAreaElement>(id).value;
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Redraws the list from storage, with `chosen` selected (nothing when it is not among the looks). */
export function fillLooks(chosen = ""): void {
  const looks = loadLooks();
  select().replaceChildren(
    el("option", { value: "" }, ["Choose a saved look"]),
    ...looks.map((l) => el("option", { value: l.name }, [l.name])),
  );
  select().value = looks.some((l) => l.name === chosen) ? chosen : "";
}

/** A select takes the look's value only when it offers exactly that value. */
export function chooseIfOffered(id: string, wanted: string): void {
  const list = need<HTMLSelectElement>(id);
  if ([...list.options].some((o) => o.value === wanted)) list.value = wanted;
}

// A look applied later wins over one whose preset prompt answered last.
let applying = 0;

export async function applyLook(look: Look): Promise<void> {
  const preset = presetList.find((p) => p.id === look.presetId);
  if (!preset) {
    showError(`The preset for "${look.name}" is no longer installed.`);
    return;
  }
  const token = ++applying;
  replacePresetOverrides(preset, structuredClone(look.ov));
  selectPreset(preset);
  // Selecting writes the preset's own prompt once it has been looked up; the look's comes after it.
  await presetPromptTaken();
  await nextTurn();
  if (token !== applying || currentPreset() !== preset) return;
  need<HTMLTextAreaElement>("prompt").value = look.prompt;
  chooseIfOffered("format", look.format);
  chooseIfOffered("length", look.length);
  chooseIfOffered("film", look.film);
  buildAdvancedPanel(preset);
  updateRunMeta();
  updateShotBuilder();
}

function saveLook(): void {
  const preset = currentPreset();
  if (!preset) return;
  const answer = window.prompt("Name this look", select().value || `${preset.label} look`);
  const name = answer?.trim() ?? "";
  if (name === "") return;
  const look: Look = {
    name,
    presetId: preset.id,
    prompt: value("prompt"),
    format: value("format"),
    length: value("length"),
    film: value("film"),
    ov: structuredClone(presetOverrides(preset)),
  };
  saveLooks(withLook(loadLooks(), look));
  fillLooks(name);
}

function deleteLook(): void {
  const name = select().value;
  if (name === "" || !window.confirm(`Delete the look "${name}"?`)) return;
  saveLooks(withoutLook(loadLooks(), name));
  fillLooks();
}

export function wireLooks(): void {
  select().addEventListener("change", () => {
    const look = loadLooks().find((l) => l.name === select().value);
    if (look) void applyLook(look);
  });
  need("look-save").addEventListener("click", saveLook);
  need("look-del").addEventListener("click", deleteLook);
}
