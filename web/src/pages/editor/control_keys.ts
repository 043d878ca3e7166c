// The keys of a focused control on the editor page (a slider, a colour wheel, a curve point): the
// arrows step it, with Shift a larger step, and Home returns it to its default.
import type { KeyPress } from "./editor_keys";

export type ControlKey = { kind: "step"; dx: number; dy: number; large: boolean } | { kind: "default" };

/** Arrows as screen directions: right and down are positive. */
const ARROWS: Readonly<Record<string, readonly [number, number]>> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

/** A larger step is this many plain ones. */
export const LARGE_STEP = 10;

export function controlKey(e: KeyPress): ControlKey | null {
  if (e.ctrlKey || e.altKey || e.metaKey) return null;
  if (e.key === "Home") return { kind: "default" };
  const arrow = ARROWS[e.key];
  return arrow ? { kind: "step", dx: arrow[0], dy: arrow[1], large: e.shiftKey } : null;
}

/**
 * A range slider keeps its plain arrows; Shift with an arrow moves it ten steps and Home sets its
 * default. Both go through the slider's own input and change events, so they preview and commit as
 * a drag does.
 */
export function wireSliderKeys(input: HTMLInputElement, fallback: () => number): void {
  input.addEventListener("keydown", (e) => {
    const key = controlKey(e);
    if (!key || (key.kind === "step" && !key.large)) return;
    e.preventDefault();
    const step = Number(input.step) || 1;
    input.value = String(
      key.kind === "default" ? fallback() : Number(input.value) + (key.dx - key.dy) * step * LARGE_STEP,
    );
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
}
