// Numbers written into ffmpeg's graph and arguments. Every number is formatted here from a real
// number, never copied as text, so a project value can never carry filter syntax.
import { HostFailure } from "../host/bridge";

/** Rounded to `places` decimals in the shortest plain decimal form: 1 → "1", 1/3 → "0.33333". */
export function formatNumber(value: number, places = 5): string {
  if (typeof value !== "number" || !Number.isFinite(value) || Math.abs(value) >= 1e15) {
    throw new HostFailure(`Cannot export the value ${String(value)}: it is not a usable number.`, "invalid_input");
  }
  const scale = 10 ** places;
  const rounded = Math.round(value * scale) / scale;
  const text = rounded.toFixed(places).replace(/\.?0+$/, "");
  return text === "-0" ? "0" : text;
}
