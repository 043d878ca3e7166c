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
import { NumberField } from "../../ui/number_field";
import { controlValueFromText, sameValue } from "./advanced_values";

/** The panel's typed numbers, replaced with the panel. */
let numberFields: NumberField[] = [];

const SEED_RULE = { min: 0, max: Number.MAX_SAFE_INTEGER, whole: true };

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
  const value = el("input", { "aria-label": "Seed value" });
  const row = el("div", { class: "adv-row" }, ["Seed", el("div", { class: "adv-seed" }, [mode, value])]);
  const seed = new NumberField(value, SEED_RULE, "Seed", overrides.seed, (n) => {
    presetOverrides(p).seed = n ?? 0;
    savePresetOverrides(p);
  });
  numberFields.push(seed);
  const fixed = (on: boolean) => {
    value.hidden = !on;
    if (!on) seed.set(seed.value);
  };
  fixed(overrides.seedMode === "fixed");
  mode.addEventListener("change", () => {
    presetOverrides(p).seedMode = mode.value === "fixed" ? "fixed" : "random";
    fixed(mode.value === "fixed");
    savePresetOverrides(p);
  });
  return row;
}

/** A chosen control: its options, or On and Off. */
function choiceField(c: ExposedControl): HTMLSelectElement {
  if (c.kind === "combo") {
    return el(
      "select",
      {},
      (c.options ?? []).map((o) => el("option", { value: String(o) }, [String(o)])),
    );
  }
  return el("select", {}, [el("option", { value: "true" }, ["On"]), el("option", { value: "false" }, ["Off"])]);
}

function controlRow(p: Preset, c: ExposedControl): HTMLElement {
  const stored = presetOverrides(p).values;
  const shown = c.key in stored ? stored[c.key] : c.value;
  const name = c.name.replaceAll("_", " ");
  const store = (v: unknown, field: HTMLElement) => {
    const values = presetOverrides(p).values;
    // A cleared number means the workflow's own value: nothing is written into the job.
    if (v === undefined) delete values[c.key];
    else values[c.key] = v;
    field.classList.toggle("changed", v !== undefined && !sameValue(v, c.value));
    savePresetOverrides(p);
  };
  if (c.kind === "int" || c.kind === "float") {
    const input = el("input");
    const row = labelled(name, input);
    const wrap = el("div", {}, [row]);
    const rule = { min: c.min, max: c.max, whole: c.kind === "int", optional: true };
    const initial = typeof shown === "number" && Number.isFinite(shown) ? shown : null;
    numberFields.push(new NumberField(input, rule, name, initial, (n) => store(n ?? undefined, input)));
    input.classList.toggle("changed", c.key in stored && !sameValue(stored[c.key], c.value));
    return wrap;
  }
  const field = choiceField(c);
  field.value = String(shown);
  field.classList.toggle("changed", c.key in stored && !sameValue(stored[c.key], c.value));
  field.addEventListener("change", () => store(controlValueFromText(c, field.value), field));
  return labelled(name, field);
}

const takesSeed = (p: Preset) => p.fields.seeds.length > 0 || isNativePreset(p);

export function advancedCount(p: Preset): number {
  return p.negatives.length + p.controls.length + (takesSeed(p) ? 1 : 0);
}

/** The panel's typed numbers a press sends: those shown. */
export function advancedNumbers(): NumberField[] {
  return numberFields.filter((f) => !f.input.hidden && f.input.isConnected);
}

export function buildAdvancedPanel(p: Preset): void {
  numberFields = [];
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
