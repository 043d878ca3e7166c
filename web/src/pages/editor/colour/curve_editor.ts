// The curves editor: tabs for the master and the three channel curves, and a canvas where each of
// the five points is dragged up and down. Pressing or dragging previews, releasing commits,
// double-clicking a point returns it to the diagonal. The points are also one keyboard stop: Left and
// Right go from point to point, Up and Down move it, Home or Delete put it back on the diagonal.
import { curveValue } from "../../../editor/grade_maths";
import type { ClipGrade, Curve } from "../../../editor/project";
import { el } from "../../../ui/el";
import { controlKey, LARGE_STEP } from "../control_keys";
import { fitCanvas } from "./canvas_pixels";
import { CURVE_POINTS, fivePoints, pointIndex, pointValue, withPoint } from "./curve_points";
import type { GradeSource } from "./grade_source";

const SIZE = 200;
const STEPS = 64;
/** How far Up or Down moves a point. */
const KEY_STEP = 0.01;
const TABS = [
  { label: "Master", colour: "#e8e8e8" },
  { label: "R", colour: "#ff5a5a" },
  { label: "G", colour: "#5aff7a" },
  { label: "B", colour: "#5a9aff" },
] as const;

export class CurveEditor {
  readonly element: HTMLElement;
  private readonly canvas = el("canvas", {
    width: SIZE,
    height: SIZE,
    class: "ed-curves",
    "aria-label": "Curve editor",
  });
  private readonly tabs: HTMLButtonElement[];
  /** One focusable mark over each point, named and valued for a screen reader. */
  private readonly marks: HTMLElement[];
  private curves: ClipGrade["curves"] | null = null;
  private chosen = 0;
  /** The point the keyboard is on. */
  private focused = 0;

  constructor(
    private readonly source: GradeSource,
    /** Which curve is shown, kept by the panel across clips. */
    private readonly tab: { index: number },
  ) {
    this.tabs = TABS.map((t, i) => {
      const button = el("button", { type: "button", class: "ed-curve-tab" }, [t.label]);
      if (i > 0) button.style.color = t.colour;
      button.addEventListener("click", () => {
        this.tab.index = i;
        this.paint();
      });
      return button;
    });
    this.marks = Array.from({ length: CURVE_POINTS }, (_, i) =>
      el("span", {
        class: "ed-curve-point",
        role: "slider",
        tabindex: i === 0 ? 0 : -1,
        "aria-valuemin": 0,
        "aria-valuemax": 1,
        "data-point": i,
      }),
    );
    this.element = el("div", { class: "ed-curve-box" }, [
      el("div", { class: "ed-curve-tabs", role: "group", "aria-label": "Curve" }, this.tabs),
      el("div", { class: "ed-curve-area" }, [this.canvas, ...this.marks]),
    ]);
    this.wire();
  }

  show(curves: ClipGrade["curves"]): void {
    this.curves = curves;
    this.paint();
  }

  private curve(): Curve {
    return this.curves?.[this.tab.index] ?? [0, 0.25, 0.5, 0.75, 1];
  }

  private paint(): void {
    this.tabs.forEach((b, i) => {
      b.classList.toggle("on", i === this.tab.index);
      b.setAttribute("aria-pressed", String(i === this.tab.index));
    });
    this.showMarks();
    const ratio = fitCanvas(this.canvas, SIZE);
    const c = this.canvas.getContext("2d");
    if (!c) return;
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.fillStyle = "#0b0c0e";
    c.fillRect(0, 0, SIZE, SIZE);
    c.lineWidth = 1;
    c.strokeStyle = "#ffffff14";
    c.beginPath();
    for (let q = 1; q < 4; q++) {
      const at = Math.round((q / 4) * SIZE) + 0.5;
      c.moveTo(at, 0);
      c.lineTo(at, SIZE);
      c.moveTo(0, at);
      c.lineTo(SIZE, at);
    }
    c.stroke();
    c.strokeStyle = "#ffffff22";
    c.beginPath();
    c.moveTo(0, SIZE);
    c.lineTo(SIZE, 0);
    c.stroke();
    const colour = TABS[this.tab.index]?.colour ?? "#e8e8e8";
    const curve = this.curve();
    c.strokeStyle = colour;
    c.lineWidth = 2;
    c.beginPath();
    for (let i = 0; i <= STEPS; i++) {
      const x = i / STEPS;
      const y = (1 - curveValue(curve, x)) * SIZE;
      if (i === 0) c.moveTo(x * SIZE, y);
      else c.lineTo(x * SIZE, y);
    }
    c.stroke();
    fivePoints(curve).forEach((v, i) => {
      c.beginPath();
      c.arc((i / (CURVE_POINTS - 1)) * SIZE, (1 - v) * SIZE, 5, 0, 2 * Math.PI);
      c.fillStyle = "#000";
      c.fill();
      c.strokeStyle = colour;
      c.lineWidth = 1.5;
      c.stroke();
    });
  }

  private showMarks(): void {
    const tab = TABS[this.tab.index]?.label ?? "Master";
    fivePoints(this.curve()).forEach((v, i) => {
      const mark = this.marks[i];
      if (!mark) return;
      const input = i / (CURVE_POINTS - 1);
      mark.style.left = `${input * 100}%`;
      mark.style.top = `${(1 - v) * 100}%`;
      mark.setAttribute("aria-label", `${tab} curve, point ${i + 1} of ${CURVE_POINTS} (input ${input})`);
      mark.setAttribute("aria-valuenow", v.toFixed(3));
      mark.tabIndex = i === this.focused ? 0 : -1;
    });
  }

  private key(e: KeyboardEvent): void {
    const index = this.focused;
    const value = fivePoints(this.curve())[index] ?? 0;
    const reset = () => this.set(index, index / (CURVE_POINTS - 1), false);
    if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      reset();
      return;
    }
    const key = controlKey(e);
    if (!key) return;
    e.preventDefault();
    if (key.kind === "default") reset();
    else if (key.dx !== 0) {
      this.focused = Math.min(CURVE_POINTS - 1, Math.max(0, index + key.dx));
      this.showMarks();
      this.marks[this.focused]?.focus();
    } else {
      const by = KEY_STEP * (key.large ? LARGE_STEP : 1);
      this.set(index, Math.min(1, Math.max(0, value - key.dy * by)), false);
    }
  }

  private fractions(e: MouseEvent): [number, number] {
    const box = this.canvas.getBoundingClientRect();
    return [(e.clientX - box.left) / box.width, (e.clientY - box.top) / box.height];
  }

  private set(index: number, value: number, live: boolean): void {
    const curves = (this.curves ?? this.source.grade().curves).map((c) => [...c]) as ClipGrade["curves"];
    curves[this.tab.index] = withPoint(curves[this.tab.index] ?? [], index, value);
    this.curves = curves;
    this.paint();
    this.source.change({ curves }, live);
  }

  private wire(): void {
    const canvas = this.canvas;
    for (const mark of this.marks) {
      mark.addEventListener("keydown", (e) => this.key(e));
      mark.addEventListener("focus", () => (this.focused = Number(mark.dataset.point)));
    }
    canvas.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      canvas.setPointerCapture(e.pointerId);
      const [fx, fy] = this.fractions(e);
      this.chosen = pointIndex(fx);
      this.set(this.chosen, pointValue(fy), true);
    });
    canvas.addEventListener("pointermove", (e) => {
      if (canvas.hasPointerCapture(e.pointerId)) this.set(this.chosen, pointValue(this.fractions(e)[1]), true);
    });
    const release = (e: PointerEvent) => {
      if (!canvas.hasPointerCapture(e.pointerId)) return;
      canvas.releasePointerCapture(e.pointerId);
      this.set(this.chosen, fivePoints(this.curve())[this.chosen] ?? 0, false);
    };
    canvas.addEventListener("pointerup", release);
    canvas.addEventListener("pointercancel", release);
    canvas.addEventListener("dblclick", (e) => {
      const index = pointIndex(this.fractions(e)[0]);
      this.set(index, index / (CURVE_POINTS - 1), false);
    });
  }
}
