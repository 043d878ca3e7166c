// What the Advanced panel's fields store: a seed inside the range every reader accepts, typed values.
import type { ExposedControl } from "../../presets/preset_types";

/** The whole part, at least 0 and at most 2^53 − 1; 0 for anything unreadable. */
export function seedFromText(text: string): number {
  const n = Number(text);
  if (text.trim() === "" || !Number.isFinite(n)) return 0;
  return Math.min(Number.MAX_SAFE_INTEGER, Math.max(0, Math.trunc(n)));
}

/** A field's text as the value its control stores; undefined means "the workflow's own value". */
export function controlValueFromText(control: ExposedControl, text: string): unknown {
  if (control.kind === "bool") return text === "true";
  if (control.kind === "combo") return control.options?.find((o) => String(o) === text) ?? text;
  if (text.trim() === "") return undefined;
  const n = Number(text);
  return Number.isFinite(n) ? n : undefined;
}

export const sameValue = (a: unknown, b: unknown) => a === b || String(a) === String(b);
