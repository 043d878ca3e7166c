// The Advanced panel: the preset's negative prompts, seed and exposed controls, saved per preset.
import {
  defaultOverrides,
  presetOverrides,
  replacePresetOverrides,
  savePresetOverrides,
} from "../../presets/preset_overrides";
import type { ExposedControl, Preset } from "../../presets/preset_types";
import { isNativePreset } from "../../presets/native_presets";
import { el, need } from "../../ui/el";
import { controlValueFromText, sameValue, seedFromText } from "./advanced_values";

const labelled = (text: string, field: HTMLElement) => el("label", { class: "adv-row" }, [text, field]);

function negativeRows(p: Preset): HTMLElement[] {
  const overrides = presetOverrides(p);
  return p.negatives.map((neg) => {
    const area = el("textarea", { rows: 3, spellcheck: "true" });
    area.value = overrides.negatives[String(neg.id)] ?? neg.text;
    area.addEventListener("input", () => {
      presetOverrides(p).negatives[String(neg.id)] = area.value;
      savePresetOverrides(p);
    });
    return el("label", { class: "field" }, [neg.label, area]);
  });
}

function seedRow(p: Preset): HTMLElement {
  const overrides = presetOverrides(p);
  const mode = el("select", { "aria-label": "Seed" }, [
    el("option", { value: "random" }, ["Random each run"]),
    el("option", { value: "fixed" }, ["Fixed"]),
  ]);
  mode.value = overrides.seedMode;
  const value = el("input", { type: "number", min: 0, step: 1, "aria-label": "Seed value" });
  value.value = String(overrides.seed);
  value.hidden = overrides.seedMode !== "fixed";
  mode.addEventListener("change", () => {
    presetOverrides(p).seedMode = mode.value === "fixed" ? "fixed" : "random";
    value.hidden = mode.value !== "fixed";
    savePresetOverrides(p);
  });
  value.addEventListener("input", () => {
    presetOverrides(p).seed = seedFromText(value.value);
    savePresetOverrides(p);
  });
  return el("div", { class: "adv-row" }, ["Seed", el("div", { class: "adv-seed" }, [mode, value])]);
}

function controlField(c: ExposedControl): HTMLInputElement | HTMLSelectElement {
  if (c.kind === "combo") {
    return el(
      "select",
      {},
      (c.options ?? []).map((o) => el("option", { value: String(o) }, [String(o)])),
    );
  }
  if (c.kind === "bool") {
    return el("select", {}, [el("option", { value: "true" }, ["On"]), el("option", { value: "false" }, ["Off"])]);
  }
  return el("input", { type: "number", min: c.min, max: c.max, step: c.step ?? 1 });
}

function controlRow(p: Preset, c: ExposedControl): HTMLElement {
  const field = controlField(c);
  const stored = presetOverrides(p).values;
  const shown = c.key in stored ? stored[c.key] : c.value;
  field.value = String(shown);
  const mark = (v: unknown) => field.classList.toggle("changed", v !== undefined && !sameValue(v, c.value));
  mark(c.key in stored ? stored[c.key] : undefined);
  field.addEventListener("change", () => {
    const v = controlValueFromText(c, field.value);
    const values = presetOverrides(p).values;
    // A cleared number means the workflow's own value: nothing is written into the job.
    if (v === undefined) delete values[c.key];
    else values[c.key] = v;
    mark(v);
    savePresetOverrides(p);
  });
  return labelled(c.name.replaceAll("_", " "), field);
}

const takesSeed = (p: Preset) => p.fields.seeds.length > 0 || isNativePreset(p);

export function advancedCount(p: Preset): number {
  return p.negatives.length + p.controls.length + (takesSeed(p) ? 1 : 0);
}

export function buildAdvancedPanel(p: Preset): void {
  const rows: HTMLElement[] = [...negativeRows(p)];
  if (takesSeed(p)) rows.push(seedRow(p));
  let lastLabel: string | null = null;
  for (const c of p.controls) {
    if (c.label !== lastLabel) rows.push(el("h4", {}, [c.label]));
    lastLabel = c.label;
    rows.push(controlRow(p, c));
  }
  if (rows.length === 0) rows.push(el("p", { class: "adv-empty" }, ["This preset has no settings to tune."]));
  const reset = el("button", { type: "button", class: "ghost" }, ["Reset to workflow values"]);
  reset.addEventListener("click", () => {
    replacePresetOverrides(p, defaultOverrides());
    buildAdvancedPanel(p);
  });
  need("advanced").replaceChildren(...rows, reset);
  need("adv-count").textContent = String(advancedCount(p));
}
