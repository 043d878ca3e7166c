// A slider on one grade value: moving previews, releasing commits, double-clicking returns the
// value to its default and commits.
import { defaultGrade, type ClipGrade } from "../../../editor/project";
import { el } from "../../../ui/el";
import { wireSliderKeys } from "../control_keys";
import type { GradeSource } from "./grade_source";

export interface GradeSliderSpec {
  label: string;
  min: number;
  max: number;
  step: number;
  read(grade: ClipGrade): number;
  write(value: number, grade: ClipGrade): Partial<ClipGrade>;
  /** How the value is written beside the slider; the slider's own text when left out. */
  shown?: (value: number) => string;
}

export interface GradeSlider {
  element: HTMLElement;
  show(grade: ClipGrade): void;
}

export function gradeSlider(source: GradeSource, spec: GradeSliderSpec): GradeSlider {
  const input = el("input", { type: "range", min: spec.min, max: spec.max, step: spec.step, "aria-label": spec.label });
  const value = el("span", { class: "ed-value" });
  const text = () => (spec.shown ? spec.shown(Number(input.value)) : input.value);
  const fields = () => spec.write(Number(input.value), source.grade());
  input.addEventListener("input", () => {
    value.textContent = text();
    source.change(fields(), true);
  });
  input.addEventListener("change", () => source.change(fields(), false));
  wireSliderKeys(input, () => spec.read(defaultGrade()));
  input.addEventListener("dblclick", () => {
    input.value = String(spec.read(defaultGrade()));
    value.textContent = text();
    source.change(fields(), false);
  });
  return {
    element: el("label", { class: "ed-slider" }, [
      el("span", { class: "ed-slider-label" }, [spec.label]),
      input,
      value,
    ]),
    show(grade) {
      input.value = String(spec.read(grade));
      value.textContent = text();
    },
  };
}
