// The five things the Generate page makes, and which of them a preset makes.
import { MODE_NAMES, presetMode, type ModeName } from "../../presets/preset_mode";
import type { Preset } from "../../presets/preset_types";

export const INITIAL_MODE: ModeName = "Image to Video";

export const MODE_SUBTITLES: Record<ModeName, string> = {
  "Text to Image": "Describe the frame, generate a still.",
  "Image to Image": "Drop a still, say how it should change, generate.",
  "Text to Video": "Describe the shot, generate a clip.",
  "Image to Video": "Drop a still, describe the motion, generate.",
  "Video to Video": "Drop a clip, describe the new look, generate.",
};

export const isModeName = (v: unknown): v is ModeName => (MODE_NAMES as readonly unknown[]).includes(v);

export const isVideoMode = (mode: ModeName) => mode === "Text to Video" || mode === "Image to Video";

export function modeCounts(presets: readonly Pick<Preset, "fields">[]): Record<ModeName, number> {
  const counts = Object.fromEntries(MODE_NAMES.map((m) => [m, 0])) as Record<ModeName, number>;
  for (const p of presets) counts[presetMode(p)] += 1;
  return counts;
}
