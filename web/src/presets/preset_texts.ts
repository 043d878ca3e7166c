// The one-line descriptions of a preset: under the picker, in the run summary and on its card.
import { formatSize, lengthFrames } from "./aspect_sizes";
import type { Preset } from "./preset_types";
import { presetMode } from "./preset_mode";

const baseSize = (p: Preset) => (p.fields.baseW > 0 && p.fields.baseH > 0 ? `${p.fields.baseW}×${p.fields.baseH}` : "");
const family = (p: Preset) => (p.fields.family === "other" ? "" : p.fields.family);

/** After the bold folder name: "ltx 768×512, image to video". */
export function presetDescription(p: Preset): string {
  const head = [family(p), baseSize(p)].filter((s) => s !== "").join(" ");
  return `${head === "" ? "" : `${head}, `}${presetMode(p).toLowerCase()}`;
}

/** After the bold label: the size and length a job of these choices gets. */
export function runMetaParts(p: Preset, format: string, length: string): string[] {
  const size = formatSize(p, format);
  const frames = lengthFrames(p, length);
  const sizeText = size ? `${size[0]}×${size[1]}` : baseSize(p) === "" ? "" : `${baseSize(p)} as saved`;
  const lengthText = frames === null ? "length as saved" : `${frames} frames, ${p.fields.fps} fps`;
  return [sizeText, lengthText].filter((s) => s !== "");
}

export function cardSummary(p: Preset): string {
  return [
    presetMode(p).toLowerCase(),
    family(p),
    baseSize(p),
    p.fields.frames.length > 0 ? "length" : "",
    p.fields.film ? "film look" : "",
  ]
    .filter((s) => s !== "")
    .join(", ");
}

export function cardCheckText(issues: readonly { node: string; problem: string }[]): string {
  if (issues.length === 0) return "Requirements checked";
  const head = `${issues.length} problem${issues.length === 1 ? "" : "s"}`;
  return [head, ...issues.slice(0, 4).map((i) => `${i.node}: ${i.problem}`)].join("\n");
}

/** A film entry's text loses its first "Cinema / ". */
export const filmText = (entry: string) => entry.replace("Cinema / ", "");
