// The self-test: one tiny render per model family on the ComfyUI engine.
import { presetOverrides } from "../presets/preset_overrides";
import type { Family, Preset } from "../presets/preset_types";
import { onePixelPng } from "./one_pixel_png";
import { nextJobId, type RenderJob } from "./render_job";

export const SELF_TEST_PROMPT = "A slow cinematic pan across a dark studio.";

/** Featured presets first (a later one of a family replaces an earlier), then the first sized preset of each other family. */
export function selfTestPresets(presets: readonly Preset[], featured: readonly string[]): Preset[] {
  const picked = new Map<Family, Preset>();
  for (const name of featured) {
    const preset = presets.find((p) => p.name === name || p.id === name);
    if (preset) picked.set(preset.fields.family, preset);
  }
  for (const p of presets) {
    const f = p.fields;
    if (f.family === "other" || picked.has(f.family)) continue;
    if (f.size.length > 0 || f.sizeDrivers.length > 0) picked.set(f.family, p);
  }
  return [...picked.values()];
}

export function selfTestJobs(
  presets: readonly Preset[],
  featured: readonly string[],
  films: readonly string[],
): RenderJob[] {
  const file = onePixelPng("zorv_smoke.png");
  return selfTestPresets(presets, featured).map((preset) => ({
    id: nextJobId(),
    preset,
    prompt: SELF_TEST_PROMPT,
    format: "Default",
    length: "Default",
    film: films[0] ?? "",
    overrides: structuredClone(presetOverrides(preset)),
    file,
    extras: new Map(),
    stills: [],
    status: "pending",
    smoke: true,
  }));
}
