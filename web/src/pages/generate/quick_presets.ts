// The quick presets offered for a mode, from the presets file.
import type { PresetsConfig } from "../../presets/presets_config";
import type { Preset } from "../../presets/preset_types";
import { presetMode, type ModeName } from "../../presets/preset_mode";

/** Names: the file's own list for the mode whole, else the featured lists kept to existing presets of the mode. */
export function quickPresetNames(mode: ModeName, presets: readonly Preset[], config: PresetsConfig): string[] {
  const own = config.quick?.[mode];
  if (Array.isArray(own)) return own;
  const featured = (mode.endsWith("Image") ? config.featuredImage : config.featured) ?? [];
  return featured.filter((name) => presets.some((p) => p.name === name && presetMode(p) === mode));
}

/** The presets those names give that exist and make the mode, in the list's order. */
export function quickPresets(mode: ModeName, presets: readonly Preset[], config: PresetsConfig): Preset[] {
  const found: Preset[] = [];
  for (const name of quickPresetNames(mode, presets, config)) {
    const preset = presets.find((p) => p.name === name && presetMode(p) === mode);
    if (preset && !found.includes(preset)) found.push(preset);
  }
  return found;
}
