import { describe, expect, it } from "vitest";
import { aspectSizes, framesForSeconds } from "./aspect_sizes";
import type { Family, PresetFields } from "./preset_types";

const TIMING: Record<Family, [number, number]> = { ltx: [25, 8], minimax: [24, 4], wan: [16, 4], other: [16, 4] };

function fields(family: Family, baseW = 0, baseH = 0): PresetFields {
  const [fps, frameStep] = TIMING[family];
  return {
    images: [],
    videos: [],
    promptName: "text",
    size: [],
    sizeDrivers: [],
    frames: [],
    seeds: [],
    family,
    still: false,
    fps,
    frameStep,
    baseW,
    baseH,
  };
}

describe("aspect sizes", () => {
  it.each([
    [
      "other",
      1280,
      720,
      { "16:9": [1280, 720], "9:16": [720, 1280], "1:1": [960, 960], "4:5": [864, 1072], "2.39:1": [1488, 624] },
    ],
    ["other", 720, 1280, { "16:9": [1280, 720], "1:1": [960, 960] }],
    ["other", 0, 0, { "16:9": [960, 544], "9:16": [544, 960], "1:1": [720, 720] }],
    ["ltx", 0, 0, { "16:9": [960, 544], "1:1": [736, 736] }],
    ["ltx", 20, 10, { "16:9": [32, 32], "2.39:1": [32, 32] }],
  ] as const)("%s saved at %i x %i", (family, w, h, expected) => {
    expect(aspectSizes(fields(family, w, h))).toMatchObject(expected);
  });
});

describe("frames for seconds", () => {
  it.each([
    ["ltx", 5, 129],
    ["minimax", 5, 121],
    ["wan", 5, 81],
    ["other", 5, 81],
    ["ltx", 0.1, 9],
    ["other", 0.1, 5],
    ["ltx", 3, 73],
  ] as const)("%s, %f s: %i frames", (family, seconds, frames) => {
    expect(framesForSeconds(fields(family), seconds)).toBe(frames);
  });
});
