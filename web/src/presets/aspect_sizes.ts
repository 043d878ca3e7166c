// Picture sizes for each aspect and clip lengths for a number of seconds, on the family's grid.
import type { AspectName, PresetFields } from "./preset_types";

const ASPECTS: [AspectName, number, number][] = [
  ["16:9", 16, 9],
  ["9:16", 9, 16],
  ["1:1", 1, 1],
  ["4:5", 4, 5],
  ["2.39:1", 239, 100],
];

const roundHalfUp = (x: number) => Math.floor(x + 0.5);

export function aspectSizes(fields: PresetFields): Record<AspectName, [number, number]> {
  const grid = fields.family === "ltx" ? 32 : 16;
  const long = Math.max(fields.baseW, fields.baseH) || 960;
  const short = Math.min(fields.baseW, fields.baseH) || 544;
  const area = long * short;
  const snap = (x: number) => Math.max(grid, roundHalfUp(x / grid) * grid);
  const sizes = {} as Record<AspectName, [number, number]>;
  for (const [name, a, b] of ASPECTS) {
    const c = Math.sqrt((area * a) / b);
    sizes[name] = [snap(c), snap((c * b) / a)];
  }
  return sizes;
}

export function framesForSeconds(fields: Pick<PresetFields, "fps" | "frameStep">, seconds: number): number {
  const t = roundHalfUp(seconds * fields.fps);
  const step = fields.frameStep;
  return Math.max(roundHalfUp((t - 1) / step) * step + 1, step + 1);
}

/** The size a Format choice gives a preset; "Default" keeps the workflow's own. */
export function formatSize(
  preset: { sizes: Partial<Record<string, [number, number]>> },
  format: string,
): [number, number] | null {
  if (format === "Default") return null;
  return preset.sizes[format] ?? null;
}

/** The frame count a Length choice ("5 s") gives a preset; "Default" keeps the workflow's own. */
export function lengthFrames(
  preset: { fields: Pick<PresetFields, "fps" | "frameStep"> },
  length: string,
): number | null {
  if (length === "Default") return null;
  const seconds = Number.parseFloat(length);
  return Number.isFinite(seconds) ? framesForSeconds(preset.fields, seconds) : null;
}
