import { describe, expect, it } from "vitest";
import { maskFromPaint, padOf } from "./fill_values";

describe("the fill panel's values", () => {
  it("makes painted pixels opaque white, faint edges and the rest opaque black", () => {
    const paint = new Uint8ClampedArray([255, 70, 70, 140, 255, 70, 70, 21, 255, 70, 70, 20, 0, 0, 0, 0]);
    const mask = new Uint8ClampedArray(paint.length);
    expect(maskFromPaint(paint, mask)).toBe(true);
    expect([...mask]).toEqual([255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255]);
    expect(maskFromPaint(new Uint8ClampedArray([9, 9, 9, 20]), new Uint8ClampedArray(4))).toBe(false);
  });

  it("rounds each pad to a multiple of 16", () => {
    const cases: [number, number][] = [
      [7, 0],
      [10, 16],
      [1024, 1024],
    ];
    for (const [typed, sent] of cases) expect(padOf(typed)).toBe(sent);
  });
});
