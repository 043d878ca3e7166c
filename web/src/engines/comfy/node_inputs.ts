// Reading a node type's input list the way the engine's editor lays out saved widget values.
import { isRecord, type InputSpec, type NodeInfo } from "./types";

export const WIDGET_TYPES: ReadonlySet<string> = new Set([
  "INT",
  "FLOAT",
  "STRING",
  "BOOLEAN",
  "COMBO",
  "COLOR",
  "LOAD_3D",
]);

const DYNAMIC_COMBO = "COMFY_DYNAMICCOMBO_V3";

export interface ListedInput {
  name: string;
  spec: InputSpec;
  widget: boolean;
}

export function specOptions(spec: InputSpec): Record<string, unknown> | undefined {
  const o = spec[1];
  return isRecord(o) ? o : undefined;
}

export function comboOptions(spec: InputSpec): unknown[] | undefined {
  const t = spec[0];
  if (Array.isArray(t)) return t;
  if (t === "COMBO") {
    const opts = specOptions(spec)?.options;
    return Array.isArray(opts) ? opts : undefined;
  }
  return undefined;
}

export function isWidgetInput(spec: InputSpec): boolean {
  const t = spec[0];
  if (Array.isArray(t)) return true;
  if (typeof t === "string") {
    if (WIDGET_TYPES.has(t) || t === DYNAMIC_COMBO) return true;
    if (t.includes(",")) return t.split(",").every((p) => WIDGET_TYPES.has(p.trim()));
    return false;
  }
  return isRecord(t) && "options" in t;
}

/** "seed" and "noise_seed" occupy two saved positions (the value and its after-generate mode). */
export function widgetWidth(name: string): number {
  return name === "seed" || name === "noise_seed" ? 2 : 1;
}

type Section = Record<string, InputSpec> | undefined;

export function listNodeInputs(info: NodeInfo, values: readonly unknown[]): ListedInput[] {
  const out: ListedInput[] = [];
  let counter = 0;
  const walk = (sections: Section[], parent: string | null): void => {
    for (const section of sections) {
      for (const [own, spec] of Object.entries(section ?? {})) {
        if (!Array.isArray(spec)) continue;
        const name = parent === null ? own : `${parent}.${own}`;
        const widget = isWidgetInput(spec);
        out.push({ name, spec, widget });
        if (!widget) continue;
        const taken = values[counter];
        counter += widgetWidth(own);
        if (spec[0] !== DYNAMIC_COMBO) continue;
        const choices = specOptions(spec)?.options;
        if (!Array.isArray(choices)) continue;
        const records = choices.filter(isRecord);
        const chosen = records.find((r) => String(r.key) === String(taken)) ?? records[0];
        const inner = chosen?.inputs;
        if (isRecord(inner)) walk([inner.required as Section, inner.optional as Section], name);
      }
    }
  };
  walk([info.input?.required, info.input?.optional], null);
  return out;
}

/** Drops leading values of an over-long saved list so that the combo widgets see values they accept. */
export function alignWidgetValues(info: NodeInfo, values: unknown[]): unknown[] {
  const combos: { slot: number; choices: unknown[] }[] = [];
  let slot = 0;
  for (const input of listNodeInputs(info, values)) {
    if (!input.widget) continue;
    const choices = comboOptions(input.spec);
    if (choices && choices.length > 0) combos.push({ slot, choices });
    slot += widgetWidth(input.name);
  }
  if (values.length <= slot || combos.length === 0) return values;
  let bestOffset = 0;
  let bestCount = -1;
  for (let offset = 0; offset <= values.length - slot; offset++) {
    const count = combos.filter((c) => c.choices.includes(values[c.slot + offset])).length;
    if (count > bestCount) {
      bestCount = count;
      bestOffset = offset;
    }
  }
  return values.slice(bestOffset);
}
