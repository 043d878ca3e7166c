// The curves editor's pointer maths: which of the five points a position picks, and its value.
import { curveValue } from "../../../editor/grade_maths";

export const CURVE_POINTS = 5;

/** The point under a horizontal fraction of the canvas (0 left, 1 right). */
export function pointIndex(xFraction: number): number {
  return Math.min(CURVE_POINTS - 1, Math.max(0, Math.round(xFraction * (CURVE_POINTS - 1))));
}

/** The value for a vertical fraction of the canvas (0 top, 1 bottom). */
export function pointValue(yFraction: number): number {
  return Math.min(1, Math.max(0, 1 - yFraction));
}

/** The five points of a curve; a curve of another length (from a hand-made file) is read at them. */
export function fivePoints(curve: readonly number[]): number[] {
  if (curve.length === CURVE_POINTS) return [...curve];
  return Array.from({ length: CURVE_POINTS }, (_, i) => curveValue(curve, i / (CURVE_POINTS - 1)));
}

/** The curve with one point's value changed; the inputs stay evenly spaced. */
export function withPoint(curve: readonly number[], index: number, value: number): number[] {
  const next = fivePoints(curve);
  next[index] = value;
  return next;
}
