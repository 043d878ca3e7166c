// The five things a preset can make, from the inputs and result its workflow has. The Generate page
// files presets under these modes and the queue runs them by the same rule.
import type { PresetFields } from "./preset_types";

export const MODE_NAMES = [
  "Text to Image",
  "Image to Image",
  "Text to Video",
  "Image to Video",
  "Video to Video",
] as const;
export type ModeName = (typeof MODE_NAMES)[number];

/** A video input decides first; otherwise the result kind and whether an image goes in. */
export function presetMode(preset: {
  fields: Pick<PresetFields, "still" | "image" | "images" | "video" | "videos">;
}): ModeName {
  const f = preset.fields;
  if (f.video || f.videos.length > 0) return "Video to Video";
  const image = !!f.image || f.images.length > 0;
  if (f.still) return image ? "Image to Image" : "Text to Image";
  return image ? "Image to Video" : "Text to Video";
}
