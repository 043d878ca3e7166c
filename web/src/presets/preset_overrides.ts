// The user's changes to each preset, kept in storage and shared as one record per preset for the page's life.
import { readStored, writeStored } from "./preset_storage";
import { isRecord } from "../core/is_record";
import { presetOverridesKey } from "../core/storage";

export interface PresetOverrides {
  seedMode: "random" | "fixed";
  seed: number;
  values: Record<string, unknown>;
  negatives: Record<string, string>;
}

export function defaultOverrides(): PresetOverrides {
  return { seedMode: "random", seed: 42, values: {}, negatives: {} };
}

const cache = new Map<string, PresetOverrides>();

/** Whether a value read back from storage has the record's shape. */
export function isPresetOverrides(v: unknown): v is PresetOverrides {
  return (
    isRecord(v) &&
    (v.seedMode === "random" || v.seedMode === "fixed") &&
    Number.isSafeInteger(v.seed) &&
    isRecord(v.values) &&
    isRecord(v.negatives) &&
    Object.values(v.negatives).every((t) => typeof t === "string")
  );
}

/** A stored record of any other shape (hand-edited, older, corrupted) gives the defaults. */
function parseOverrides(text: string | null): PresetOverrides {
  if (text === null) return defaultOverrides();
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return defaultOverrides();
  }
  return isPresetOverrides(v) ? v : defaultOverrides();
}

export function presetOverrides(preset: { id: string }): PresetOverrides {
  let overrides = cache.get(preset.id);
  if (!overrides) {
    overrides = parseOverrides(readStored(presetOverridesKey(preset.id)));
    cache.set(preset.id, overrides);
  }
  return overrides;
}

/** Puts a record in the cache (reset, applied looks and recipes) and stores it. */
export function replacePresetOverrides(preset: { id: string }, overrides: PresetOverrides): void {
  cache.set(preset.id, overrides);
  savePresetOverrides(preset);
}

export function savePresetOverrides(preset: { id: string }): void {
  writeStored(presetOverridesKey(preset.id), JSON.stringify(presetOverrides(preset)));
}
