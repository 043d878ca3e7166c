// The colour panel that stands in the inspector's place in colour mode: wheels, curves, primaries,
// a 3D LUT, a power window and the grade commands for one clip. Its controls stay in place while
// the same clip is shown, so a press, a drag or a double-click is never cut short by a redraw.
import { pickFiles } from "../../../core/file_dialog";
import { errorText } from "../../../core/error_text";
import { loadLut } from "../../../editor/cube_lut";
import type { ClipGrade, PowerWindow } from "../../../editor/project";
import { el } from "../../../ui/el";
import { ColourWheel } from "./colour_wheel";
import { CurveEditor } from "./curve_editor";
import type { GradeSource } from "./grade_source";
import { gradeSlider, type GradeSlider, type GradeSliderSpec } from "./grade_slider";
import { lutName } from "./grade_commands";
import { WHEELS } from "./wheel_maths";

export interface GradeCommands {
  copy(): void;
  paste(): void;
  applyToAll(): void;
  reset(): void;
}

type Primary = "exposure" | "contrast" | "saturation" | "hue" | "temperature" | "tint";
type WindowField = "x" | "y" | "rx" | "ry" | "soft";

const PRIMARIES: readonly [string, Primary, number, number, number][] = [
  ["Exposure", "exposure", -3, 3, 0.05],
  ["Contrast", "contrast", 0.2, 2, 0.01],
  ["Saturation", "saturation", 0, 2, 0.01],
  ["Hue", "hue", -180, 180, 1],
  ["Temperature", "temperature", -1, 1, 0.01],
  ["Tint", "tint", -1, 1, 0.01],
];

const WINDOW_SLIDERS: readonly [string, WindowField, number, number][] = [
  ["Window X", "x", 0, 1],
  ["Window Y", "y", 0, 1],
  ["Window width", "rx", 0.02, 1],
  ["Window height", "ry", 0.02, 1],
  ["Window softness", "soft", 0.01, 1],
];

function primary(label: string, field: Primary, min: number, max: number, step: number): GradeSliderSpec {
  return { label, min, max, step, read: (g) => g[field], write: (v) => ({ [field]: v }), shown: (v) => v.toFixed(3) };
}

function windowSlider(label: string, field: WindowField, min: number, max: number): GradeSliderSpec {
  return {
    label,
    min,
    max,
    step: 0.01,
    read: (g) => g.win[field],
    write: (v, g) => ({ win: { ...g.win, [field]: v } }),
  };
}

function group(title: string, children: Node[]): HTMLElement {
  return el("section", { class: "ed-group" }, [el("h3", { class: "ed-group-title" }, [title]), ...children]);
}

function button(label: string, action: () => void): HTMLButtonElement {
  const b = el("button", { type: "button" }, [label]);
  b.addEventListener("click", action);
  return b;
}

async function pickLut(): Promise<string | undefined> {
  try {
    const picked = await pickFiles({ save: false, filter: "3D LUT|*.cube", name: "" });
    return picked[0];
  } catch {
    return undefined;
  }
}

/** One clip's panel; `show` brings every control to the grade the viewer draws. */
class ClipPanel {
  readonly element: HTMLElement;
  private readonly name = el("strong");
  private readonly wheels: ColourWheel[];
  private readonly curves: CurveEditor;
  private readonly sliders: GradeSlider[];
  private readonly lutText = el("span", { class: "ed-lut-name" });
  private readonly windowOn: HTMLInputElement;
  private readonly windowInvert: HTMLInputElement;
  private lutRequest = 0;

  constructor(
    readonly clipId: string,
    private readonly source: GradeSource,
    commands: GradeCommands,
    curveTab: { index: number },
  ) {
    this.wheels = WHEELS.map((w) => new ColourWheel(w, source));
    this.curves = new CurveEditor(source, curveTab);
    const primaries = PRIMARIES.map((p) => gradeSlider(source, primary(...p)));
    const windows = WINDOW_SLIDERS.map((w) => gradeSlider(source, windowSlider(...w)));
    this.sliders = [...primaries, ...windows];
    const check = (label: string, field: "on" | "invert") => {
      const box = el("input", { type: "checkbox" });
      box.addEventListener("change", () => {
        const win: PowerWindow = { ...source.grade().win, [field]: box.checked };
        source.change({ win }, false);
      });
      return [box, el("label", { class: "ed-check" }, [box, label])] as const;
    };
    const [on, onRow] = check("Power window: grade only inside an oval", "on");
    const [invert, invertRow] = check("Invert (grade outside the oval)", "invert");
    this.windowOn = on;
    this.windowInvert = invert;
    this.element = el("div", { class: "ed-colour" }, [
      el("div", { class: "ed-insp-head" }, [this.name, button("Reset", () => commands.reset())]),
      group("Color wheels (double-click a wheel to reset)", [
        el(
          "div",
          { class: "ed-wheels" },
          this.wheels.map((w) => w.element),
        ),
      ]),
      group("Curves (drag a point, double-click resets it)", [this.curves.element]),
      group(
        "Primaries",
        primaries.map((s) => s.element),
      ),
      group("Look-up table", [
        el("div", { class: "ed-lut" }, [
          this.lutText,
          button("Load LUT (.cube)", () => void this.pickAndLoadLut()),
          button("Clear LUT", () => source.change({ lut: "" }, false)),
        ]),
      ]),
      group("Power window", [onRow, invertRow, ...windows.map((s) => s.element)]),
      el("div", { class: "ed-grade-commands" }, [
        button("Copy grade", () => commands.copy()),
        button("Paste grade", () => commands.paste()),
        button("Apply to all clips", () => commands.applyToAll()),
      ]),
    ]);
  }

  show(assetName: string, grade: ClipGrade): void {
    this.name.textContent = assetName;
    WHEELS.forEach((w, i) => this.wheels[i]?.show(grade[w.field]));
    this.curves.show(grade.curves);
    for (const s of this.sliders) s.show(grade);
    this.lutText.textContent = lutName(grade.lut);
    this.lutText.classList.remove("error");
    this.windowOn.checked = grade.win.on;
    this.windowInvert.checked = grade.win.invert;
  }

  /** Picks a .cube and loads it; only the latest pick may answer. */
  private async pickAndLoadLut(): Promise<void> {
    const request = ++this.lutRequest;
    const path = await pickLut();
    if (!path || request !== this.lutRequest) return;
    try {
      await loadLut(path);
    } catch (e) {
      if (request !== this.lutRequest) return;
      this.lutText.textContent = errorText(e);
      this.lutText.classList.add("error");
      return;
    }
    if (request === this.lutRequest) this.source.change({ lut: path }, false);
  }
}

export class ColourPanel {
  private panel: ClipPanel | null = null;
  /** The curve tab stays chosen across clips and redraws. */
  private readonly curveTab = { index: 0 };

  /** Shows the clip's panel in the area, building it only when the clip changed. */
  draw(area: HTMLElement, clip: { id: string; assetName: string }, source: GradeSource, commands: GradeCommands): void {
    if (!this.panel || this.panel.clipId !== clip.id || !area.contains(this.panel.element)) {
      this.panel = new ClipPanel(clip.id, source, commands, this.curveTab);
      area.replaceChildren(this.panel.element);
    }
    this.panel.show(clip.assetName, source.grade());
  }
}
