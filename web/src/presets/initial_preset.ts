// The preset the studio opens on.
import type { PresetsConfig } from "./presets_config";
import type { Preset } from "./preset_types";

/** Standalone models and the built-in presets each can run. */
const VIDEO_MODELS = new Set(["wan-2.2", "ltx-2.5"]);
const TEXT_ONLY_IMAGE_MODELS = new Set(["z-image-turbo", "qwen-image", "ideogram-4"]);

function nativeCanRun(presetName: string, model: string): boolean {
  const mode = presetName.replace(/^native:/, "");
  if (VIDEO_MODELS.has(model)) return mode === "Text to Video" || mode === "Image to Video";
  if (mode === "Image to Image") return !TEXT_ONLY_IMAGE_MODELS.has(model);
  return mode === "Text to Image";
}

function configuredInitial(presets: readonly Preset[], config: PresetsConfig): Preset | undefined {
  const wanted = config.quick?.["Image to Video"]?.[0] ?? config.featured?.[0];
  return presets.find((p) => p.name === wanted) ?? presets[0];
}

/**
 * The configured initial preset; in standalone mode only when the selected standalone model can run it,
 * else the first built-in preset that it can, so that the first Generate works.
 */
export function initialPreset(
  presets: readonly Preset[],
  config: PresetsConfig,
  standalone: { model: string } | null,
): Preset | undefined {
  const chosen = configuredInitial(presets, config);
  if (!standalone || !chosen || nativeCanRun(chosen.name, standalone.model)) return chosen;
  return presets.find((p) => nativeCanRun(p.name, standalone.model)) ?? chosen;
}
