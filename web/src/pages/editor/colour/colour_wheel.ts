// One colour wheel: the hue disc with a handle for a three-channel field, and its master slider
// underneath. Pressing or dragging previews, releasing commits, double-clicking resets; focused, the
// arrows move the handle and Home resets.
import type { Rgb } from "../../../editor/project";
import { el } from "../../../ui/el";
import { controlKey, LARGE_STEP } from "../control_keys";
import { fitCanvas } from "./canvas_pixels";
import { hueDisc } from "./hue_disc";
import { handleFromValues, nudgeValues, valuesFromPointer, type WheelSpec } from "./wheel_maths";
import type { GradeSource } from "./grade_source";
import { gradeSlider, type GradeSlider } from "./grade_slider";

const SIZE = 120;
const HANDLE_RADIUS = 6;
/** How far an arrow moves the handle, in wheel radii. */
const KEY_STEP = 0.02;
const CHANNELS = ["red", "green", "blue"] as const;

export class ColourWheel {
  readonly element: HTMLElement;
  // A slider's number is how far the handle is pushed from the neutral centre (0) towards the rim (1);
  // its text names the three channels' values.
  private readonly canvas = el("canvas", {
    width: SIZE,
    height: SIZE,
    tabindex: 0,
    role: "slider",
    class: "ed-wheel",
    "aria-valuemin": 0,
    "aria-valuemax": 1,
  });
  private readonly master: GradeSlider;
  private values: Rgb;

  constructor(
    private readonly spec: WheelSpec,
    private readonly source: GradeSource,
  ) {
    this.canvas.setAttribute("aria-label", `${spec.title} colour wheel`);
    this.values = [spec.neutral, spec.neutral, spec.neutral];
    const m = spec.master;
    this.master = gradeSlider(source, {
      label: `${spec.title} master`,
      min: m.min,
      max: m.max,
      step: m.step,
      read: (g) => g[m.field],
      write: (v) => ({ [m.field]: v }),
      shown: (v) => v.toFixed(3),
    });
    this.master.element.classList.add("ed-wheel-master");
    this.element = el("div", { class: "ed-wheel-box" }, [
      el("span", { class: "ed-wheel-title" }, [spec.title]),
      this.canvas,
      this.master.element,
    ]);
    this.wire();
  }

  show(values: Rgb): void {
    this.values = [...values];
    this.paint();
    this.master.show(this.source.grade());
  }

  private paint(): void {
    const text = this.values.map((v, k) => `${CHANNELS[k]} ${v.toFixed(3)}`).join(", ");
    if (this.canvas.getAttribute("aria-valuetext") !== text) this.canvas.setAttribute("aria-valuetext", text);
    const [px, py] = handleFromValues(this.spec, this.values);
    const pushed = Math.min(1, Math.hypot(px, py)).toFixed(3);
    if (this.canvas.getAttribute("aria-valuenow") !== pushed) this.canvas.setAttribute("aria-valuenow", pushed);
    const ratio = fitCanvas(this.canvas, SIZE);
    const c = this.canvas.getContext("2d");
    if (!c) return;
    const half = SIZE / 2;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, this.canvas.width, this.canvas.height);
    c.putImageData(hueDisc(this.canvas.width), 0, 0);
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.beginPath();
    c.arc(half, half, half - 0.75, 0, 2 * Math.PI);
    c.strokeStyle = "rgba(0,0,0,0.65)";
    c.lineWidth = 1.5;
    c.stroke();
    c.beginPath();
    c.arc(half + px * half, half + py * half, HANDLE_RADIUS, 0, 2 * Math.PI);
    c.fillStyle = "rgba(0,0,0,0.45)";
    c.fill();
    c.strokeStyle = "#fff";
    c.lineWidth = 2;
    c.stroke();
  }

  private fromPointer(e: PointerEvent): Rgb {
    const box = this.canvas.getBoundingClientRect();
    const mx = ((e.clientX - box.left) / box.width) * 2 - 1;
    const my = ((e.clientY - box.top) / box.height) * 2 - 1;
    return valuesFromPointer(this.spec, mx, my);
  }

  private set(values: Rgb, live: boolean): void {
    this.values = values;
    this.paint();
    this.source.change({ [this.spec.field]: values }, live);
  }

  /** Each key is one step of the grade; the page never sees it. */
  private key(e: KeyboardEvent): void {
    const key = controlKey(e);
    if (!key) return;
    e.preventDefault();
    const neutral = this.spec.neutral;
    if (key.kind === "default") {
      this.set([neutral, neutral, neutral], false);
      return;
    }
    const by = KEY_STEP * (key.large ? LARGE_STEP : 1);
    this.set(nudgeValues(this.spec, this.values, key.dx * by, key.dy * by), false);
  }

  private wire(): void {
    const canvas = this.canvas;
    canvas.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      canvas.setPointerCapture(e.pointerId);
      this.set(this.fromPointer(e), true);
    });
    canvas.addEventListener("pointermove", (e) => {
      if (canvas.hasPointerCapture(e.pointerId)) this.set(this.fromPointer(e), true);
    });
    const release = (e: PointerEvent) => {
      if (!canvas.hasPointerCapture(e.pointerId)) return;
      canvas.releasePointerCapture(e.pointerId);
      this.set(this.values, false);
    };
    canvas.addEventListener("pointerup", release);
    canvas.addEventListener("pointercancel", release);
    canvas.addEventListener("keydown", (e) => this.key(e));
    canvas.addEventListener("dblclick", () => {
      const neutral = this.spec.neutral;
      this.set([neutral, neutral, neutral], false);
    });
  }
}
