// What the Advanced panel's choices store: the option's own value, of its own type.
import type { ExposedControl } from "../../presets/preset_types";

/** A chosen option as the value its control stores: a flag, or the listed option that has this text. */
export function controlValueFromText(control: ExposedControl, text: string): unknown {
  if (control.kind === "bool") return text === "true";
  return control.options?.find((o) => String(o) === text) ?? text;
}

export const sameValue = (a: unknown, b: unknown) => a === b || String(a) === String(b);
