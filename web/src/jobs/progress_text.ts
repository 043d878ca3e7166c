// What the progress strip shows for an engine's running report.
import type { JobProgress } from "../core/job_progress";
import { formatClock } from "./format_clock";

export interface StripState {
  percent: number;
  text: string;
  eta: string;
}

/** `standalone` reports always count steps; ComfyUI reports without steps name the running node. */
export function runningStrip(p: JobProgress, startedMs: number, nowMs: number, standalone: boolean): StripState {
  const percent = p.steps > 0 ? 8 + (p.step / p.steps) * 88 : 8;
  const text =
    standalone || p.steps !== 0 ? `Rendering · step ${p.step} / ${p.steps}` : `Rendering · ${p.message ?? ""}`;
  let eta = "";
  if (p.steps !== 0 && p.step !== 0) {
    const remaining = Math.max(0, Math.round((((nowMs - startedMs) / p.step) * (p.steps - p.step)) / 1000));
    if (remaining !== 0) eta = `ETA ${formatClock(remaining)}`;
  }
  return { percent, text, eta };
}
