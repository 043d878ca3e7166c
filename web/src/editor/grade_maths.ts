// The grade's colour transfer functions, shared by the export (baked into a curves filter) and
// the preview (sampled more finely).
import type { ClipGrade } from "./project";

function clamp01(v: number): number {
  return Math.min(1, Math.max(0, v));
}

/** Monotone cubic (Fritsch–Carlson) curve through equally spaced points from 0 to 1, at x. */
export function curveValue(points: readonly number[], x: number): number {
  const n = points.length;
  if (n === 0) return clamp01(x);
  if (n === 1) return clamp01(points[0] ?? 0);
  const p = (k: number) => points[k] ?? 0;
  const segments = n - 1;
  const h = 1 / segments;
  const secants: number[] = [];
  for (let k = 0; k < segments; k++) secants.push((p(k + 1) - p(k)) / h);
  const s = (k: number) => secants[k] ?? 0;
  const tangents: number[] = [s(0)];
  for (let k = 1; k < segments; k++) tangents.push(s(k - 1) * s(k) <= 0 ? 0 : (s(k - 1) + s(k)) / 2);
  tangents.push(s(segments - 1));
  const t = (k: number) => tangents[k] ?? 0;
  for (let k = 0; k < segments; k++) {
    if (s(k) === 0) {
      tangents[k] = 0;
      tangents[k + 1] = 0;
      continue;
    }
    const a = t(k) / s(k);
    const b = t(k + 1) / s(k);
    const r = Math.hypot(a, b);
    if (r > 3) {
      tangents[k] = ((3 * a) / r) * s(k);
      tangents[k + 1] = ((3 * b) / r) * s(k);
    }
  }
  const xc = clamp01(x);
  const k = Math.min(segments - 1, Math.floor(xc / h));
  const u = (xc - k * h) / h;
  const u2 = u * u;
  const u3 = u2 * u;
  const value =
    (2 * u3 - 3 * u2 + 1) * p(k) +
    (u3 - 2 * u2 + u) * h * t(k) +
    (-2 * u3 + 3 * u2) * p(k + 1) +
    (u3 - u2) * h * t(k + 1);
  return clamp01(value);
}

/** The transfer function of one channel (0 red, 1 green, 2 blue) of a normalised grade. */
export function channelTransfer(grade: ClipGrade, channel: 0 | 1 | 2): (x: number) => number {
  const m = 2 ** grade.exposure * grade.gain * grade.gain3[channel];
  const balance = [1 + 0.2 * grade.temperature, 1 - 0.2 * grade.tint, 1 - 0.2 * grade.temperature][channel] ?? 1;
  const offset = grade.lift + grade.lift3[channel];
  const gamma = Math.max(0.05, grade.gamma * grade.gamma3[channel]);
  const master = grade.curves[0];
  const own = grade.curves[channel + 1] ?? [];
  return (x: number) => {
    let v = clamp01(x * m * balance + offset);
    v = v ** (1 / gamma);
    v = clamp01((v - 0.5) * grade.contrast + 0.5);
    return curveValue(own, curveValue(master, v));
  };
}

/** n samples of each channel's transfer function at the inputs 0, 1/(n − 1) … 1. */
export function gradeTables(grade: ClipGrade, n: number): [number[], number[], number[]] {
  const table = (channel: 0 | 1 | 2) => {
    const f = channelTransfer(grade, channel);
    return Array.from({ length: n }, (_, i) => f(n > 1 ? i / (n - 1) : 0));
  };
  return [table(0), table(1), table(2)];
}

export type Matrix3 = [number, number, number, number, number, number, number, number, number];

function multiply(a: Matrix3, b: Matrix3): Matrix3 {
  const out = Array.from({ length: 9 }, (_, i) => {
    const row = Math.floor(i / 3);
    const col = i % 3;
    return a[row * 3]! * b[col]! + a[row * 3 + 1]! * b[3 + col]! + a[row * 3 + 2]! * b[6 + col]!;
  });
  return out as Matrix3;
}

// BT.601 luma weights: the export's hue filter works on YCbCr that ffmpeg converts with them.
const KR = 0.299;
const KB = 0.114;
const KG = 1 - KR - KB;
const RGB_TO_YPBPR: Matrix3 = [
  KR,
  KG,
  KB,
  -KR / (2 * (1 - KB)),
  -KG / (2 * (1 - KB)),
  0.5,
  0.5,
  -KG / (2 * (1 - KR)),
  -KB / (2 * (1 - KR)),
];
const YPBPR_TO_RGB: Matrix3 = [
  1,
  0,
  2 * (1 - KR),
  1,
  (-2 * (1 - KB) * KB) / KG,
  (-2 * (1 - KR) * KR) / KG,
  1,
  2 * (1 - KB),
  0,
];

/**
 * Saturation and hue as one matrix on RGB (row-major), the same change the export's hue filter
 * makes: the chroma of BT.601 YCbCr scaled by the saturation and turned by the hue, luma kept.
 */
export function saturationHueMatrix(grade: ClipGrade): Matrix3 {
  const turn = (grade.hue * Math.PI) / 180;
  const c = Math.cos(turn) * grade.saturation;
  const s = Math.sin(turn) * grade.saturation;
  const chroma: Matrix3 = [1, 0, 0, 0, c, -s, 0, s, c];
  return multiply(YPBPR_TO_RGB, multiply(chroma, RGB_TO_YPBPR));
}
