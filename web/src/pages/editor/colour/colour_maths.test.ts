import { describe, expect, it } from "vitest";
import { curveValue } from "../../../editor/grade_maths";
import { pointIndex, pointValue, withPoint } from "./curve_points";
import { hueDiscPixels } from "./hue_disc";
import { scopeMarks } from "./scopes";
import { handleFromValues, nudgeValues, valuesFromPointer, WHEELS } from "./wheel_maths";

const [LIFT, GAMMA, GAIN] = WHEELS as [(typeof WHEELS)[number], (typeof WHEELS)[number], (typeof WHEELS)[number]];

describe("colour wheel", () => {
  it.each([
    ["Gain at the right edge", GAIN, 1, 0, [1.5, 0.75, 0.75]],
    ["Gain at the centre", GAIN, 0, 0, [1, 1, 1]],
    [
      "Lift at the bottom (between green and blue)",
      LIFT,
      0,
      1,
      [0, 0.25 * Math.sin((2 * Math.PI) / 3), -0.25 * Math.sin((2 * Math.PI) / 3)],
    ],
    ["Gamma far outside the rim, kept on it", GAMMA, -30, 0, [0.5, 1.25, 1.25]],
  ] as const)("%s", (_name, wheel, mx, my, expected) => {
    valuesFromPointer(wheel, mx, my).forEach((v, k) => expect(v).toBeCloseTo(expected[k]!, 12));
  });

  it("puts the handle under the pointer inside the disc and on the rim outside it", () => {
    for (const [mx, my] of [
      [0.3, -0.2],
      [-0.7, 0.6],
      [0, 0],
    ] as const) {
      const [px, py] = handleFromValues(GAIN, valuesFromPointer(GAIN, mx, my));
      expect(px).toBeCloseTo(mx, 12);
      expect(py).toBeCloseTo(my, 12);
    }
    const [px, py] = handleFromValues(LIFT, valuesFromPointer(LIFT, 4, -3));
    expect(Math.hypot(px, py)).toBeCloseTo(1, 12);
    expect(Math.atan2(py, px)).toBeCloseTo(Math.atan2(-3, 4), 12);
  });
});

describe("colour wheel by keys", () => {
  it.each([
    ["Gain from neutral right to the rim", GAIN, [1, 1, 1], 1, 0, [1.5, 0.75, 0.75]],
    ["Gain past the rim, kept on it", GAIN, [1.5, 0.75, 0.75], 0.5, 0, [1.5, 0.75, 0.75]],
    ["an even lift of all three kept under a move", LIFT, [0.1, 0.1, 0.1], 0.4, 0, [0.2, 0.05, 0.05]],
    ["Gamma up and back down again", GAMMA, [0.8, 1.1, 1.1], 0, 0, [0.8, 1.1, 1.1]],
  ] as const)("%s", (_name, wheel, from, dx, dy, expected) => {
    nudgeValues(wheel, [...from], dx, dy).forEach((v, k) => expect(v).toBeCloseTo(expected[k]!, 12));
  });

  it("moves the handle by the step asked for, in screen directions", () => {
    const [px, py] = handleFromValues(GAIN, nudgeValues(GAIN, [1, 1, 1], 0.05, -0.1));
    expect([px, py].map((v) => Number(v.toFixed(12)))).toEqual([0.05, -0.1]);
  });
});

describe("curves editor", () => {
  it("picks the nearest of the five points and limits the value to the canvas", () => {
    expect([-0.2, 0.1, 0.13, 0.5, 0.9, 1.4].map(pointIndex)).toEqual([0, 0, 1, 2, 4, 4]);
    expect([-0.5, 0, 0.25, 1, 1.3].map(pointValue)).toEqual([1, 1, 0.75, 0, 0]);
  });

  it("changes one value and keeps a hand-made curve's shape at the five inputs", () => {
    expect(withPoint([0, 0.25, 0.5, 0.75, 1], 2, 0.9)).toEqual([0, 0.25, 0.9, 0.75, 1]);
    const odd = [0, 0.8, 1];
    const five = withPoint(odd, 0, 0.1);
    expect(five).toHaveLength(5);
    expect(five[0]).toBe(0.1);
    expect(five[2]).toBeCloseTo(curveValue(odd, 0.5), 12);
  });
});

describe("hue disc", () => {
  it("is transparent outside the circle, grey at the centre and red at 0°", () => {
    const n = 40;
    const px = hueDiscPixels(n);
    const at = (x: number, y: number) => [...px.slice((y * n + x) * 4, (y * n + x) * 4 + 4)];
    expect(at(0, 0)).toEqual([0, 0, 0, 0]);
    const [r, g, b, a] = at(20, 20);
    expect(a).toBe(255);
    expect(Math.max(r!, g!, b!) - Math.min(r!, g!, b!)).toBeLessThan(12);
    const [er, eg, eb] = at(39, 20);
    expect(er).toBeGreaterThan(130);
    expect(eg).toBeLessThan(20);
    expect(eb).toBeLessThan(25);
  });
});

describe("scopes", () => {
  it("marks each sample's luma and counts each channel in 64 bins", () => {
    const pixels = new Uint8ClampedArray([255, 255, 255, 255, 0, 0, 0, 255, 200, 100, 4, 255, 200, 100, 4, 255]);
    const marks = scopeMarks(pixels);
    expect(marks.dots[0]).toBeCloseTo(0, 9);
    expect(marks.dots[1]).toBe(127);
    expect(marks.dots[2]).toBeCloseTo(127 - ((0.2126 * 200 + 0.7152 * 100 + 0.0722 * 4) / 255) * 127, 4);
    expect([marks.bins[0][50], marks.bins[1][25], marks.bins[2][1], marks.bins[2][63]]).toEqual([2, 2, 2, 1]);
    expect(marks.peak).toBe(2);
    expect(scopeMarks(new Uint8ClampedArray(0)).peak).toBe(1);
  });
});
