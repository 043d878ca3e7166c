// What the viewer's shader needs to draw one clip's grade, worked out from the same maths as the
// export graph: neutral grades draw plain, and the power window is placed in the clip's own picture.
import type { CubeLut } from "../../editor/cube_lut";
import { gradeTables, saturationHueMatrix, type Matrix3 } from "../../editor/grade_maths";
import { isNeutralGrade, type ClipGrade } from "../../editor/project";
import { TABLE_SAMPLES } from "./grade_shader";

export interface WindowPass {
  /** Centre and radii as fractions of the clip's drawn picture. */
  centre: [number, number];
  radius: [number, number];
  soft: number;
  invert: boolean;
}

export interface GradePass {
  graded: boolean;
  /** TABLE_SAMPLES RGBA texels: the red, green and blue transfer tables, alpha unused. */
  table: Float32Array;
  matrix: Matrix3;
  window: WindowPass | null;
}

export function gradePass(grade: ClipGrade): GradePass {
  const table = new Float32Array(TABLE_SAMPLES * 4);
  const graded = !isNeutralGrade(grade);
  if (graded) {
    const channels = gradeTables(grade, TABLE_SAMPLES);
    channels.forEach((values, c) => values.forEach((v, i) => (table[i * 4 + c] = v)));
  }
  const { win } = grade;
  // The same floors as the export's mask expression.
  const window: WindowPass | null =
    graded && win.on
      ? {
          centre: [win.x, win.y],
          radius: [Math.max(0.01, win.rx), Math.max(0.01, win.ry)],
          soft: Math.max(0.01, win.soft),
          invert: win.invert,
        }
      : null;
  return { graded, table, matrix: saturationHueMatrix(grade), window };
}

/** Where a colour lands in the LUT's texture: the domain's minimum and the scale to texel units. */
export function lutDomain(lut: CubeLut): { min: [number, number, number]; scale: [number, number, number] } {
  const last = lut.size - 1;
  const scale = [0, 1, 2].map((c) => last / (lut.max[c]! - lut.min[c]! || 1)) as [number, number, number];
  return { min: lut.min, scale };
}

/** The LUT's entries as RGB bytes in texture order (red fastest, then green, then blue). */
export function lutBytes(lut: CubeLut): Uint8Array {
  const bytes = new Uint8Array(lut.data.length);
  lut.data.forEach((v, i) => (bytes[i] = Math.round(Math.min(1, Math.max(0, v)) * 255)));
  return bytes;
}
