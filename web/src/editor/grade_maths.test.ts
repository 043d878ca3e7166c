import { describe, expect, it } from "vitest";
import { channelTransfer, curveValue, gradeTables, saturationHueMatrix } from "./grade_maths";
import { normalizeGrade } from "./project";

const samples = Array.from({ length: 101 }, (_, i) => i / 100);

describe("curveValue", () => {
  it("is the identity on the default curve and limits its input and output", () => {
    for (const x of samples) expect(curveValue([0, 0.25, 0.5, 0.75, 1], x)).toBeCloseTo(x, 12);
    expect(curveValue([0, 0.25, 0.5, 0.75, 1], -1)).toBe(0);
    expect(curveValue([0, 0.5, 1.4, 1.4, 1.4], 0.6)).toBeLessThanOrEqual(1);
  });

  it("passes through its points and never overshoots between monotone points", () => {
    const points = [0, 0.05, 0.9, 0.95, 1];
    points.forEach((p, k) => expect(curveValue(points, k / 4)).toBeCloseTo(p, 12));
    const values = samples.map((x) => curveValue(points, x));
    for (let i = 1; i < values.length; i++) expect(values[i]!).toBeGreaterThanOrEqual(values[i - 1]! - 1e-12);
    expect(curveValue([0.3, 0.3, 0.3, 0.8, 0.8], 0.1)).toBeCloseTo(0.3, 12);
  });

  it("reads a curve of another length as equally spaced points", () => {
    expect(curveValue([0, 1], 0.3)).toBeCloseTo(0.3, 12);
    expect(curveValue([1, 0.5, 0], 0.5)).toBeCloseTo(0.5, 12);
  });
});

describe("channelTransfer", () => {
  it.each([
    ["exposure doubles", { exposure: 1 }, 0, 0.2, 0.4],
    ["gain and per-channel gain multiply", { gain: 0.5, gain3: [1, 0.5, 1] }, 1, 0.8, 0.2],
    ["warm raises red", { temperature: 1 }, 0, 0.5, 0.6],
    ["warm lowers blue", { temperature: 1 }, 2, 0.5, 0.4],
    ["tint lowers green", { tint: 0.5 }, 1, 0.5, 0.45],
    ["lift adds", { lift: 0.1, lift3: [0.05, 0, 0] }, 0, 0.2, 0.35],
    ["gamma 2 is a square root", { gamma: 2 }, 1, 0.25, 0.5],
    ["contrast spreads from mid grey", { contrast: 2 }, 1, 0.6, 0.7],
    ["results stay within 0 to 1", { exposure: 3 }, 0, 0.5, 1],
    [
      "the channel's curve follows the master curve",
      {
        curves: [
          [0, 0.5, 1, 1, 1],
          [0, 0.25, 0.5, 0.75, 1],
          [1, 0.75, 0.5, 0.25, 0],
          [0, 0.25, 0.5, 0.75, 1],
        ],
      },
      1,
      0.5,
      0,
    ],
  ] as const)("%s", (_name, grade, channel, x, y) => {
    expect(channelTransfer(normalizeGrade(grade as never), channel)(x)).toBeCloseTo(y, 9);
  });

  it("samples the three channels at evenly spaced inputs", () => {
    const [r, g, b] = gradeTables(normalizeGrade({ temperature: 0.5 }), 5);
    expect(r).toHaveLength(5);
    expect(g).toEqual([0, 0.25, 0.5, 0.75, 1]);
    expect(r[2]).toBeCloseTo(0.55, 12);
    expect(b[2]).toBeCloseTo(0.45, 12);
  });
});

describe("saturationHueMatrix", () => {
  const apply = (m: number[], rgb: number[]) =>
    [0, 1, 2].map((r) => m[r * 3]! * rgb[0]! + m[r * 3 + 1]! * rgb[1]! + m[r * 3 + 2]! * rgb[2]!);
  const luma = (rgb: number[]) => 0.299 * rgb[0]! + 0.587 * rgb[1]! + 0.114 * rgb[2]!;
  const orange = [0.8, 0.45, 0.2];

  it("is the identity for the default grade and keeps greys and luma whatever it does", () => {
    saturationHueMatrix(normalizeGrade({})).forEach((v, i) =>
      expect(v).toBeCloseTo([1, 0, 0, 0, 1, 0, 0, 0, 1][i]!, 12),
    );
    for (const grade of [{ saturation: 1.6 }, { hue: 75 }, { saturation: 0.3, hue: -140 }]) {
      const m = saturationHueMatrix(normalizeGrade(grade));
      apply(m, [0.4, 0.4, 0.4]).forEach((v) => expect(v).toBeCloseTo(0.4, 12));
      expect(luma(apply(m, orange))).toBeCloseTo(luma(orange), 12);
    }
  });

  it("turns saturation 0 into the BT.601 luma and scales the colour away from it", () => {
    apply(saturationHueMatrix(normalizeGrade({ saturation: 0 })), orange).forEach((v) =>
      expect(v).toBeCloseTo(luma(orange), 12),
    );
    const y = luma(orange);
    apply(saturationHueMatrix(normalizeGrade({ saturation: 2 })), orange).forEach((v, i) =>
      expect(v).toBeCloseTo(y + 2 * (orange[i]! - y), 12),
    );
  });

  it("turns the hue: half a turn mirrors the chroma, and a turn and its opposite cancel", () => {
    const y = luma(orange);
    apply(saturationHueMatrix(normalizeGrade({ hue: 180 })), orange).forEach((v, i) =>
      expect(v).toBeCloseTo(y - (orange[i]! - y), 12),
    );
    const there = apply(saturationHueMatrix(normalizeGrade({ hue: 40 })), orange);
    apply(saturationHueMatrix(normalizeGrade({ hue: -40 })), there).forEach((v, i) =>
      expect(v).toBeCloseTo(orange[i]!, 12),
    );
  });
});
