// The five things a preset can make, from the inputs and result its workflow has.
import type { PresetFields } from "./preset_types";

export type GenerationMode = "Text to Image" | "Image to Image" | "Text to Video" | "Image to Video" | "Video to Video";

export function presetMode(preset: { fields: Pick<PresetFields, "still" | "image" | "video"> }): GenerationMode {
  const f = preset.fields;
  if (f.video) return "Video to Video";
  if (f.still) return f.image ? "Image to Image" : "Text to Image";
  return f.image ? "Image to Video" : "Text to Video";
}
