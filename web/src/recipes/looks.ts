// Saved looks: named sets of preset, prompt, format, length, film look and advanced values, kept in
// storage as one list sorted by name.
import { readJson, STORAGE_KEYS, writeJson } from "../core/storage";
import { isPresetOverrides, type PresetOverrides } from "../presets/preset_overrides";

export interface Look {
  name: string;
  presetId: string;
  /** As it stood in the prompt field. */
  prompt: string;
  format: string;
  length: string;
  film: string;
  ov: PresetOverrides;
}

function isLook(v: unknown): v is Look {
  if (typeof v !== "object" || v === null) return false;
  const l = v as Record<string, unknown>;
  return (
    ["name", "presetId", "prompt", "format", "length", "film"].every((k) => typeof l[k] === "string") &&
    isPresetOverrides(l.ov)
  );
}

/** The stored list; entries of another shape are dropped, an unreadable list is empty. */
export function loadLooks(): Look[] {
  return readJson(STORAGE_KEYS.looks, Array.isArray, () => []).filter(isLook);
}

export function saveLooks(looks: readonly Look[]): void {
  writeJson(STORAGE_KEYS.looks, looks);
}

const byName = (a: Look, b: Look) => a.name.localeCompare(b.name);

/** The list with `look` in place of every look of its name, sorted. */
export function withLook(looks: readonly Look[], look: Look): Look[] {
  return [...looks.filter((l) => l.name !== look.name), look].sort(byName);
}

export function withoutLook(looks: readonly Look[], name: string): Look[] {
  return looks.filter((l) => l.name !== name);
}
