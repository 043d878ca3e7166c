// Where a colour wheel's handle sits for a three-channel field, and the field a pointer position
// gives. Red, green and blue lie at 0°, 120° and 240°, turning from the right towards the bottom.
import type { Rgb } from "../../../editor/project";

export type WheelField = "lift3" | "gamma3" | "gain3";
export type MasterField = "lift" | "gamma" | "gain";

export interface WheelSpec {
  title: string;
  field: WheelField;
  neutral: number;
  range: number;
  master: { field: MasterField; min: number; max: number; step: number };
}

export const WHEELS: readonly WheelSpec[] = [
  {
    title: "Lift",
    field: "lift3",
    neutral: 0,
    range: 0.25,
    master: { field: "lift", min: -0.5, max: 0.5, step: 0.005 },
  },
  { title: "Gamma", field: "gamma3", neutral: 1, range: 0.5, master: { field: "gamma", min: 0.3, max: 3, step: 0.01 } },
  { title: "Gain", field: "gain3", neutral: 1, range: 0.5, master: { field: "gain", min: 0.2, max: 2, step: 0.01 } },
];

const ANGLES = [0, (2 * Math.PI) / 3, (4 * Math.PI) / 3] as const;

/** The handle's offset from the centre, in wheel radii. */
export function handleFromValues(wheel: WheelSpec, values: Rgb): [number, number] {
  let px = 0;
  let py = 0;
  ANGLES.forEach((angle, k) => {
    const v = (values[k]! - wheel.neutral) / wheel.range;
    px += v * Math.cos(angle);
    py += v * Math.sin(angle);
  });
  return [(2 / 3) * px, (2 / 3) * py];
}

/** The field for a pointer at (mx, my), each −1 to 1 across the wheel's box; outside the rim counts as on it. */
export function valuesFromPointer(wheel: WheelSpec, mx: number, my: number): Rgb {
  const length = Math.hypot(mx, my);
  const [x, y] = length > 1 ? [mx / length, my / length] : [mx, my];
  const value = (angle: number) => wheel.neutral + wheel.range * (x * Math.cos(angle) + y * Math.sin(angle));
  return [value(ANGLES[0]), value(ANGLES[1]), value(ANGLES[2])];
}

/**
 * The field with the handle moved by (dx, dy) wheel radii and kept inside the rim. Only the part of
 * the values the handle shows changes, so an even lift of all three channels stays as it was.
 */
export function nudgeValues(wheel: WheelSpec, values: Rgb, dx: number, dy: number): Rgb {
  const [px, py] = handleFromValues(wheel, values);
  let [x, y] = [px + dx, py + dy];
  const length = Math.hypot(x, y);
  if (length > 1) [x, y] = [x / length, y / length];
  const [mx, my] = [x - px, y - py];
  const moved = (k: 0 | 1 | 2) => values[k] + wheel.range * (mx * Math.cos(ANGLES[k]) + my * Math.sin(ANGLES[k]));
  return [moved(0), moved(1), moved(2)];
}
