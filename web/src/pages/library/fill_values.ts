// What the fill panel sends: the mask made from the paint layer, and the padding of an extend.

export const PAD_STEP = 16;
export const PAD_MAX = 1024;
/** Paint at or below this alpha (of 255) is a faint anti-aliased edge, not a painted pixel. */
const PAINTED_ALPHA = 20;

/**
 * Writes the mask of the paint layer's RGBA pixels into `mask` (as long): opaque white where painted,
 * opaque black elsewhere. Answers whether anything was painted.
 */
export function maskFromPaint(paint: Uint8ClampedArray, mask: Uint8ClampedArray): boolean {
  let painted = false;
  for (let i = 0; i < paint.length; i += 4) {
    const value = paint[i + 3]! > PAINTED_ALPHA ? 255 : 0;
    painted ||= value === 255;
    mask[i] = mask[i + 1] = mask[i + 2] = value;
    mask[i + 3] = 255;
  }
  return painted;
}

/** One side's padding, rounded to the nearest multiple of 16 (the engine's step). */
export const padOf = (value: number): number => Math.round(value / PAD_STEP) * PAD_STEP;
