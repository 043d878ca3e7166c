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
  type TrackKind,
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
  /** A fixed end, or one that follows the clip shown. */
  max: number | ((clip: EditorClip) => number);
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

/** A fade reaches as far as the clip is long. */
function fadeSlider(label: string, field: "fadeIn" | "fadeOut"): Slider {
  return {
    label,
    min: 0,
    max: (c) => Math.max(1, c.duration),
    step: 1,
    value: (c) => c[field],
    fallback: 0,
    change: (p, id, v) => props({ [field]: v })(p, id),
  };
}

const FADE_SLIDERS: readonly Slider[] = [fadeSlider("Fade in", "fadeIn"), fadeSlider("Fade out", "fadeOut")];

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

/** Everything the panel adjusts back at its default. */
function resetClip(project: EditorProject, clipId: string): EditorProject {
  const defaults: ClipProps = {
    grade: defaultGrade(),
    transform: defaultTransform(),
    volume: 1,
    fadeIn: 0,
    fadeOut: 0,
  };
  return setClipSpeed(setClipProps(project, clipId, defaults), clipId, 1);
}

const PANELS: Readonly<Record<TrackKind, readonly (readonly [string | null, readonly Slider[]])[]>> = {
  video: [
    [null, [SPEED]],
    ["Color", COLOUR_SLIDERS],
    ["Transform", TRANSFORM_SLIDERS],
    ["Fades (frames)", FADE_SLIDERS],
  ],
  audio: [
    [null, [SPEED]],
    ["Audio", [VOLUME]],
    ["Fades (frames)", FADE_SLIDERS],
  ],
};

interface Row {
  readonly slider: Slider;
  readonly input: HTMLInputElement;
  readonly shown: HTMLElement;
}

/**
 * The edit mode's panel for one kind of track, built once and shown for each clip selected on such a
 * track: sliders made again for every clip cost each press their making, and the focus on one of them.
 * Its listeners act on the clip it shows when they fire.
 */
class EditPanel {
  readonly element: HTMLElement;
  private clipId = "";
  private readonly name = el("strong");
  private readonly rows: Row[] = [];

  constructor(
    private readonly page: EditorPage,
    kind: TrackKind,
    private readonly host: { moved(): void; draw(): void },
  ) {
    const reset = el("button", { id: "ed-reset", type: "button", class: "ghost" }, ["Reset"]);
    reset.addEventListener("click", () => page.run((p) => resetClip(p, this.clipId), "reset"));
    this.element = el("div", {}, [
      el("div", { class: "ed-insp-head" }, [this.name, reset]),
      ...PANELS[kind].map(([title, sliders]) => this.group(title, sliders)),
    ]);
  }

  show(clip: EditorClip, name: string): void {
    this.clipId = clip.id;
    // Written only where they differ: each write lays the slider out and paints it again.
    if (this.name.textContent !== name) this.name.textContent = name;
    for (const { slider, input, shown } of this.rows) {
      if (typeof slider.max === "function") {
        const max = String(slider.max(clip));
        if (input.max !== max) input.max = max;
      }
      const value = slider.value(clip);
      if (input.value !== String(value)) input.value = String(value);
      const text = value.toFixed(3);
      if (shown.textContent !== text) shown.textContent = text;
    }
  }

  private group(title: string | null, sliders: readonly Slider[]): HTMLElement {
    const group = el("section", { class: "ed-group" });
    if (title) group.append(el("h3", { class: "ed-group-title" }, [title]));
    for (const slider of sliders) group.append(this.slider(slider));
    return group;
  }

  private slider(s: Slider): HTMLElement {
    const page = this.page;
    const max = typeof s.max === "number" ? s.max : 1;
    const input = el("input", { type: "range", min: s.min, max, step: s.step, "aria-label": s.label });
    const shown = el("span", { class: "ed-value" });
    input.addEventListener("input", () => {
      this.host.moved();
      const value = Number(input.value);
      shown.textContent = value.toFixed(3);
      try {
        page.setPreview(s.change(page.history.current, this.clipId, value), s === SPEED);
      } catch {
        // A value the operation refuses keeps the preview that was there.
      }
    });
    input.addEventListener("change", () => {
      if (page.preview) page.commit(page.preview, s.label.toLowerCase());
      else this.host.draw();
    });
    input.addEventListener("dblclick", () =>
      page.run((p) => s.change(p, this.clipId, s.fallback), s.label.toLowerCase()),
    );
    wireSliderKeys(input, () => s.fallback);
    this.rows.push({ slider: s, input, shown });
    return el("label", { class: "ed-slider" }, [el("span", { class: "ed-slider-label" }, [s.label]), input, shown]);
  }
}

export class Inspector {
  private readonly colour = new ColourPanel();
  private readonly panels: Partial<Record<TrackKind, EditPanel>> = {};
  /**
   * What the panel shows, empty once a slider moved away from it. Shown again only when that
   * changes: a clip moved or an undo elsewhere on the timeline leaves the panel as it was.
   */
  private drawnAs = "";
  /**
   * What the inspector shows is swapped one level down: content changed right under the inspector's
   * own box makes the web view lay the whole page out again, the timeline's clips with it.
   */
  private readonly area = el("div");

  constructor(
    private readonly page: EditorPage,
    root: HTMLElement,
  ) {
    root.replaceChildren(this.area);
  }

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
      this.area.replaceChildren(el("p", { class: "ed-hint" }, [hint]));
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
      this.colour.draw(this.area, { id: clip.id, assetName: name }, source, clipGradeCommands(page, source, clip.id));
      return;
    }
    const drawnAs = shownAs(clip, track.kind, name);
    if (this.drawnAs === drawnAs) return;
    this.drawnAs = drawnAs;
    const panel = this.panel(track.kind);
    panel.show(clip, name);
    if (this.area.firstElementChild !== panel.element) this.area.replaceChildren(panel.element);
  }

  /** Builds the video panel ahead of the first selection, which then only shows it. */
  prepare(): void {
    this.panel("video");
  }

  private panel(kind: TrackKind): EditPanel {
    this.panels[kind] ??= new EditPanel(this.page, kind, {
      moved: () => (this.drawnAs = ""),
      draw: () => this.draw(),
    });
    return this.panels[kind];
  }
}
