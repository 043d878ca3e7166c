// The inspector: the selected clip's speed, volume, grade, transform and fades as sliders. Moving a
// slider previews, releasing commits, double-clicking returns the field to its default.
import { setClipProps, setClipSpeed, type ClipProps } from "../../editor/edit_ops";
import {
  clipAsset,
  clipsAt,
  defaultGrade,
  defaultTransform,
  findClip,
  normalizeGrade,
  type ClipTransform,
  type EditorClip,
  type EditorProject,
} from "../../editor/project";
import { el } from "../../ui/el";
import { clipGradeCommands, clipGradeSource } from "./colour/clip_grading";
import { ColourPanel } from "./colour/colour_panel";
import { wireSliderKeys } from "./control_keys";
import type { EditorPage } from "./editor_page";

type NumericGrade = "exposure" | "contrast" | "saturation" | "temperature" | "tint" | "gamma" | "lift" | "gain";

interface Slider {
  label: string;
  min: number;
  max: number;
  step: number;
  value(clip: EditorClip): number;
  fallback: number;
  change(project: EditorProject, clipId: string, value: number): EditorProject;
}

const props = (p: ClipProps) => (project: EditorProject, clipId: string) => setClipProps(project, clipId, p);

function gradeSlider(label: string, field: NumericGrade, min: number, max: number, step: number): Slider {
  return {
    label,
    min,
    max,
    step,
    value: (c) => normalizeGrade(c.grade)[field],
    fallback: defaultGrade()[field],
    change: (p, id, v) => props({ grade: { [field]: v } })(p, id),
  };
}

function transformSlider(label: string, field: keyof ClipTransform, min: number, max: number, step: number): Slider {
  return {
    label,
    min,
    max,
    step,
    value: (c) => c.transform[field],
    fallback: defaultTransform()[field],
    change: (p, id, v) => props({ transform: { [field]: v } })(p, id),
  };
}

const SPEED: Slider = {
  label: "Speed",
  min: 0.25,
  max: 4,
  step: 0.05,
  value: (c) => c.speed,
  fallback: 1,
  change: (p, id, v) => setClipSpeed(p, id, v),
};

const VOLUME: Slider = {
  label: "Volume",
  min: 0,
  max: 2,
  step: 0.01,
  value: (c) => c.volume,
  fallback: 1,
  change: (p, id, v) => props({ volume: v })(p, id),
};

export const COLOUR_SLIDERS: readonly Slider[] = [
  gradeSlider("Exposure", "exposure", -3, 3, 0.05),
  gradeSlider("Contrast", "contrast", 0.2, 2, 0.01),
  gradeSlider("Saturation", "saturation", 0, 2, 0.01),
  gradeSlider("Temperature", "temperature", -1, 1, 0.01),
  gradeSlider("Tint", "tint", -1, 1, 0.01),
  gradeSlider("Gamma", "gamma", 0.3, 3, 0.01),
  gradeSlider("Lift", "lift", -0.5, 0.5, 0.005),
  gradeSlider("Gain", "gain", 0.2, 2, 0.01),
];

const TRANSFORM_SLIDERS: readonly Slider[] = [
  transformSlider("Scale", "scale", 0.1, 3, 0.01),
  transformSlider("Position X", "x", -1, 1, 0.005),
  transformSlider("Position Y", "y", -1, 1, 0.005),
  transformSlider("Opacity", "opacity", 0, 1, 0.01),
];

function fadeSliders(clip: EditorClip): Slider[] {
  const max = Math.max(1, clip.duration);
  return [
    {
      label: "Fade in",
      min: 0,
      max,
      step: 1,
      value: (c) => c.fadeIn,
      fallback: 0,
      change: (p, id, v) => props({ fadeIn: v })(p, id),
    },
    {
      label: "Fade out",
      min: 0,
      max,
      step: 1,
      value: (c) => c.fadeOut,
      fallback: 0,
      change: (p, id, v) => props({ fadeOut: v })(p, id),
    },
  ];
}

/** The clip the colour mode grades: the selected one on a video track, else the first video clip under the playhead. */
export function colourClip(project: EditorProject, selection: string | null, playhead: number): string | null {
  const selected = selection ? findClip(project, selection) : undefined;
  if (selected?.track.kind === "video") return selected.clip.id;
  return clipsAt(project, playhead).find((u) => u.track.kind === "video")?.clip.id ?? null;
}

/** What the edit mode's panel shows of a clip: equal texts draw equal panels. */
function shownAs(clip: EditorClip, kind: string, name: string): string {
  const { id, speed, volume, fadeIn, fadeOut, duration, grade, transform } = clip;
  return JSON.stringify([id, kind, name, speed, volume, fadeIn, fadeOut, duration, grade, transform]);
}

export class Inspector {
  private readonly colour = new ColourPanel();
  /**
   * What the panel was built for, empty once a slider moved away from it. Built again only when that
   * changes: a new panel lays out and repaints the page, and a clip moved or an undo elsewhere on the
   * timeline leaves it as it was.
   */
  private drawnAs = "";

  constructor(
    private readonly page: EditorPage,
    private readonly root: HTMLElement,
  ) {}

  draw(): void {
    const page = this.page;
    const project = page.history.current;
    let clipId = page.selection;
    if (page.colourMode) {
      clipId = colourClip(project, page.selection, page.roundedPlayhead());
      if (clipId !== page.selection) page.selection = clipId;
    }
    const found = clipId ? findClip(project, clipId) : undefined;
    if (!found) {
      const hint = page.colourMode
        ? "Add a clip to the timeline and select it to grade it."
        : "Select a clip to adjust it.";
      if (this.drawnAs === hint) return;
      this.drawnAs = hint;
      this.root.replaceChildren(el("p", { class: "ed-hint" }, [hint]));
      return;
    }
    const { track, clip } = found;
    let name: string;
    try {
      name = clipAsset(project, clip).name;
    } catch {
      name = clip.assetId;
    }
    if (page.colourMode) {
      this.drawnAs = "";
      const source = clipGradeSource(page, clip.id);
      this.colour.draw(this.root, { id: clip.id, assetName: name }, source, clipGradeCommands(page, source, clip.id));
      return;
    }
    const drawnAs = shownAs(clip, track.kind, name);
    if (this.drawnAs === drawnAs) return;
    this.drawnAs = drawnAs;
    const reset = el("button", { id: "ed-reset", type: "button", class: "ghost" }, ["Reset"]);
    reset.addEventListener("click", () =>
      page.run((p) =>
        setClipSpeed(
          setClipProps(p, clip.id, {
            grade: defaultGrade(),
            transform: defaultTransform(),
            volume: 1,
            fadeIn: 0,
            fadeOut: 0,
          }),
          clip.id,
          1,
        ),
      ),
    );
    const parts: Node[] = [el("div", { class: "ed-insp-head" }, [el("strong", {}, [name]), reset])];
    parts.push(this.group(null, [SPEED], clip));
    if (track.kind === "audio") parts.push(this.group("Audio", [VOLUME], clip));
    else {
      parts.push(this.group("Color", COLOUR_SLIDERS, clip));
      parts.push(this.group("Transform", TRANSFORM_SLIDERS, clip));
    }
    parts.push(this.group("Fades (frames)", fadeSliders(clip), clip));
    this.root.replaceChildren(...parts);
  }

  private group(title: string | null, sliders: readonly Slider[], clip: EditorClip): HTMLElement {
    const group = el("section", { class: "ed-group" });
    if (title) group.append(el("h3", { class: "ed-group-title" }, [title]));
    for (const slider of sliders) group.append(this.slider(slider, clip));
    return group;
  }

  private slider(s: Slider, clip: EditorClip): HTMLElement {
    const page = this.page;
    const input = el("input", { type: "range", min: s.min, max: s.max, step: s.step, "aria-label": s.label });
    input.value = String(s.value(clip));
    const shown = el("span", { class: "ed-value" }, [s.value(clip).toFixed(3)]);
    input.addEventListener("input", () => {
      this.drawnAs = "";
      const value = Number(input.value);
      shown.textContent = value.toFixed(3);
      try {
        page.setPreview(s.change(page.history.current, clip.id, value), s === SPEED);
      } catch {
        // A value the operation refuses keeps the preview that was there.
      }
    });
    input.addEventListener("change", () => {
      if (page.preview) page.commit(page.preview);
      else this.draw();
    });
    input.addEventListener("dblclick", () => page.run((p) => s.change(p, clip.id, s.fallback)));
    wireSliderKeys(input, () => s.fallback);
    return el("label", { class: "ed-slider" }, [el("span", { class: "ed-slider-label" }, [s.label]), input, shown]);
  }
}
