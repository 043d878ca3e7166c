import { describe, expect, it } from "vitest";
import { parseCube } from "../../editor/cube_lut";
import { windowMaskExpr } from "../../editor/export_graph";
import { gradeTables } from "../../editor/grade_maths";
import { normalizeGrade } from "../../editor/project";
import { gradePass, lutBytes, lutDomain } from "./grade_pass";

describe("gradePass", () => {
  it("draws a neutral grade plain, even with the power window on", () => {
    const pass = gradePass(
      normalizeGrade({ win: { on: true, x: 0.2, y: 0.2, rx: 0.1, ry: 0.1, soft: 0.1, invert: false } }),
    );
    expect(pass.graded).toBe(false);
    expect(pass.window).toBeNull();
  });

  it("holds the 33-sample transfer tables of the export's maths, one channel per texel component", () => {
    const grade = normalizeGrade({ lift: 0.05, gamma3: [1.2, 1, 0.8], gain: 1.3 });
    const pass = gradePass(grade);
    const [r, g, b] = gradeTables(grade, 33);
    for (const i of [0, 7, 16, 32]) {
      expect(pass.table[i * 4]).toBeCloseTo(r[i]!, 6);
      expect(pass.table[i * 4 + 1]).toBeCloseTo(g[i]!, 6);
      expect(pass.table[i * 4 + 2]).toBeCloseTo(b[i]!, 6);
    }
  });

  it("places the window in the clip's picture with the export's floors", () => {
    const win = { on: true, x: 0.3, y: 0.6, rx: 0.001, ry: 0.4, soft: 0, invert: true };
    const pass = gradePass(normalizeGrade({ saturation: 1.5, win }));
    expect(pass.window).toEqual({ centre: [0.3, 0.6], radius: [0.01, 0.4], soft: 0.01, invert: true });
    // The export's expression holds the same numbers.
    expect(windowMaskExpr(win)).toBe("255*(1-clip((1-hypot((X/W-0.3)/0.01,(Y/H-0.6)/0.4))/0.01,0,1))");
  });
});

describe("the LUT as a texture", () => {
  it("keeps the entries' order, rounds them to bytes and scales by the domain", () => {
    const lut = parseCube(
      [
        "LUT_3D_SIZE 2",
        "DOMAIN_MAX 2 1 1",
        "0 0 0",
        "1 0 0",
        "0 1 0",
        "1 1 0",
        "0 0 1",
        "1 0 1",
        "0 1 1",
        "1.2 0.5 -1",
      ].join("\n"),
    );
    expect([...lutBytes(lut).slice(0, 6)]).toEqual([0, 0, 0, 255, 0, 0]);
    expect([...lutBytes(lut).slice(21)]).toEqual([255, 128, 0]);
    expect(lutDomain(lut)).toEqual({ min: [0, 0, 0], scale: [0.5, 1, 1] });
  });
});
