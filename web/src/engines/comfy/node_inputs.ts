// Reading a node type's input list the way the engine's editor lays out saved widget values.
import { type InputSpec, type NodeInfo, type UiNode } from "./types";
import { isRecord } from "../../core/is_record";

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
  /** Gets a value of its own when no link feeds it. */
  widget: boolean;
  /** Its position in the saved value list, null when the saved layout gives it none. */
  slot: number | null;
}

export function specOptions(spec: InputSpec): Record<string, unknown> | undefined {
  const o = spec[1];
  return isRecord(o) ? o : undefined;
}

export function comboOptions(spec: InputSpec): unknown[] | undefined {
  const t = spec[0];
  if (Array.isArray(t)) return t as unknown[];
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

/** Saved positions of a widget: its value, then its after-generate mode when it has one. */
function savedWidth(name: string, spec: InputSpec): number {
  const width = widgetWidth(name);
  return width === 1 && specOptions(spec)?.control_after_generate ? 2 : width;
}

/** Inputs the editor shows as sockets only; an optional one marked defaultInput is read as one too. */
function isSocketOnly(spec: InputSpec, optional: boolean): boolean {
  const o = specOptions(spec);
  return o?.forceInput === true || (optional && o?.defaultInput === true);
}

/** Buttons the editor adds to some node types, each with a saved position, before the named input. */
const EDITOR_BUTTON_SLOTS: Record<string, { before: string; count: number }> = {
  Load3D: { before: "image", count: 3 },
};

type Section = Record<string, InputSpec> | undefined;

/**
 * The node type's inputs in the editor's order with their saved positions. A socket-only input has a
 * position only in older saves, which kept it as a widget (its saved input then names a widget).
 */
export function listNodeInputs(
  info: NodeInfo,
  values: readonly unknown[],
  node?: Pick<UiNode, "type" | "inputs">,
): ListedInput[] {
  const out: ListedInput[] = [];
  const savedAsWidget = new Set((node?.inputs ?? []).filter((i) => i.widget).map((i) => i.name));
  const buttons = node ? EDITOR_BUTTON_SLOTS[node.type] : undefined;
  let counter = 0;
  const walk = (sections: [Section, boolean][], parent: string | null): void => {
    for (const [section, optional] of sections) {
      for (const [own, spec] of Object.entries(section ?? {})) {
        if (!Array.isArray(spec)) continue;
        const name = parent === null ? own : `${parent}.${own}`;
        if (buttons && parent === null && own === buttons.before) counter += buttons.count;
        const socketOnly = isSocketOnly(spec, optional);
        const widget = isWidgetInput(spec) && !socketOnly;
        const slotted = widget || (socketOnly && isWidgetInput(spec) && savedAsWidget.has(name));
        out.push({ name, spec, widget, slot: slotted ? counter : null });
        if (!slotted) continue;
        const taken = values[counter];
        counter += savedWidth(own, spec);
        if (!widget || spec[0] !== DYNAMIC_COMBO) continue;
        const choices = specOptions(spec)?.options;
        if (!Array.isArray(choices)) continue;
        const records = choices.filter(isRecord);
        const chosen = records.find((r) => String(r.key) === String(taken)) ?? records[0];
        const inner = chosen?.inputs;
        if (isRecord(inner)) {
          walk(
            [
              [inner.required as Section, false],
              [inner.optional as Section, true],
            ],
            name,
          );
        }
      }
    }
  };
  walk(
    [
      [info.input?.required, false],
      [info.input?.optional, true],
    ],
    null,
  );
  return out;
}

/** Drops leading values of an over-long saved list so that the combo widgets see values they accept. */
export function alignWidgetValues(
  info: NodeInfo,
  values: unknown[],
  node?: Pick<UiNode, "type" | "inputs">,
): unknown[] {
  const combos: { slot: number; choices: unknown[] }[] = [];
  let end = 0;
  for (const input of listNodeInputs(info, values, node)) {
    if (input.slot === null) continue;
    end = input.slot + savedWidth(input.name.split(".").pop()!, input.spec);
    const choices = comboOptions(input.spec);
    if (input.widget && choices && choices.length > 0) combos.push({ slot: input.slot, choices });
  }
  if (values.length <= end || combos.length === 0) return values;
  let bestOffset = 0;
  let bestCount = -1;
  for (let offset = 0; offset <= values.length - end; offset++) {
    const count = combos.filter((c) => c.choices.includes(values[c.slot + offset])).length;
    if (count > bestCount) {
      bestCount = count;
      bestOffset = offset;
    }
  }
  return values.slice(bestOffset);
}
