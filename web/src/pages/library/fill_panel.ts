// The fill panel: repaint a painted area of a still (inpaint) or extend it beyond its edges, on the
// standalone engine. At most one is open; a job keeps running when its panel closes.
import { shownName } from "../../core/path_name";
import { engineFailure } from "../../core/engine_failure";
import { outputUrl } from "../../engines/comfy/output_url";
import { runNativeFill, type FillParams } from "../../engines/native/tools";
import type { JobProgress } from "../../core/job_progress";
import { el } from "../../ui/el";
import { NumberField, numbersProblem } from "../../ui/number_field";
import { openModal } from "../../ui/modal_stack";
import { canvasPoint } from "../../ui/mask_geometry";
import { maskFromPaint, PAD_MAX, padOf } from "./fill_values";

export type FillMode = "inpaint" | "outpaint";

const PAINT = "rgba(255, 70, 70, 0.55)";
const PAD_SIDES = [
  ["Left", 0],
  ["Top", 0],
  ["Right", 256],
  ["Bottom", 0],
] as const;

const TEXTS = {
  inpaint: {
    title: "Inpaint",
    hint: "Paint over what to change, then say what should be there.",
    placeholder: "What should appear in the painted area",
    start: "Inpaint",
  },
  outpaint: {
    title: "Extend picture",
    hint: "Choose how many pixels to add on each side.",
    placeholder: "What the new area should show (optional)",
    start: "Extend",
  },
} as const;

let openPanel: { close(): void } | null = null;

function slider(label: string, min: number, max: number, value: number): [HTMLLabelElement, HTMLInputElement] {
  const input = el("input", { type: "range", min, max, value });
  return [el("label", { class: "fill-field" }, [label, " ", input]), input];
}

function progressText(p: JobProgress): string {
  if (p.message) return p.message;
  return p.steps ? `step ${p.step}/${p.steps}` : p.status;
}

/** A paint layer of the picture's own pixel size, painted in dots the brush's screen size wide. */
function wirePainting(layer: HTMLCanvasElement, brush: HTMLInputElement): void {
  const context = layer.getContext("2d")!;
  let stroke = false;
  const dot = (e: PointerEvent) => {
    const shown = layer.getBoundingClientRect();
    const [x, y] = canvasPoint(e.clientX - shown.left, e.clientY - shown.top, shown, layer);
    const scale = shown.width > 0 ? layer.width / shown.width : 1;
    context.fillStyle = PAINT;
    context.beginPath();
    context.arc(x, y, (Number(brush.value) * scale) / 2, 0, Math.PI * 2);
    context.fill();
  };
  layer.addEventListener("pointerdown", (e) => {
    stroke = true;
    layer.setPointerCapture(e.pointerId);
    dot(e);
  });
  layer.addEventListener("pointermove", (e) => {
    if (stroke) dot(e);
  });
  for (const end of ["pointerup", "pointercancel"] as const) layer.addEventListener(end, () => (stroke = false));
}

function maskDataUrl(layer: HTMLCanvasElement): string | null {
  const paint = layer.getContext("2d")!.getImageData(0, 0, layer.width, layer.height);
  const out = el("canvas", { width: layer.width, height: layer.height });
  const context = out.getContext("2d")!;
  const mask = context.createImageData(layer.width, layer.height);
  if (!maskFromPaint(paint.data, mask.data)) return null;
  context.putImageData(mask, 0, 0);
  return out.toDataURL("image/png");
}

interface FillControls {
  brush: HTMLInputElement;
  /** The mode's own row: the brush and Clear for inpaint, the four sides for outpaint. */
  tools: HTMLElement[];
  pads: NumberField[];
  featherLabel: HTMLLabelElement;
  feather: HTMLInputElement;
  prompt: HTMLInputElement;
  start: HTMLButtonElement;
  status: HTMLElement;
  close: HTMLButtonElement;
}

/** The still, and over it a paint layer of the picture's own pixel size (shown for inpaint only). */
function fillStage(source: string, mode: FillMode): [HTMLImageElement, HTMLCanvasElement] {
  const cut = source.lastIndexOf("/");
  const picture = el("img", { class: "fill-picture", alt: source.slice(cut + 1), draggable: "false" });
  picture.src = outputUrl({
    filename: source.slice(cut + 1),
    subfolder: source.slice(0, Math.max(cut, 0)),
    type: "output",
  });
  const layer = el("canvas", { class: "mask-paint fill-paint", hidden: mode !== "inpaint" });
  picture.addEventListener("load", () => {
    layer.width = picture.naturalWidth;
    layer.height = picture.naturalHeight;
  });
  return [picture, layer];
}

function fillControls(mode: FillMode, layer: HTMLCanvasElement): FillControls {
  const texts = TEXTS[mode];
  const [brushLabel, brush] = slider("Brush", 6, 160, 48);
  const clear = el("button", { type: "button" }, ["Clear mask"]);
  clear.addEventListener("click", () => layer.getContext("2d")!.clearRect(0, 0, layer.width, layer.height));
  const pads = PAD_SIDES.map(
    ([label, value]) =>
      new NumberField(el("input", { "aria-label": label }), { min: 0, max: PAD_MAX, whole: true }, label, value),
  );
  const padFields = pads.flatMap((pad, i) => [
    el("label", { class: "fill-field" }, [PAD_SIDES[i]![0], " ", pad.input]),
    pad.note,
  ]);
  const [featherLabel, feather] = slider("Edge softness", 0, 64, 12);
  const prompt = el("input", {
    type: "text",
    class: "fill-prompt",
    placeholder: texts.placeholder,
    spellcheck: "true",
  });
  prompt.setAttribute("aria-label", texts.placeholder);
  return {
    brush,
    tools: mode === "inpaint" ? [brushLabel, clear] : padFields,
    pads,
    featherLabel,
    feather,
    prompt,
    start: el("button", { type: "button", class: "primary" }, [texts.start]),
    status: el("p", { class: "status-line", role: "status", "aria-live": "polite" }),
    close: el("button", { type: "button" }, ["Close"]),
  };
}

function fillOverlay(mode: FillMode, stage: HTMLElement[], c: FillControls): HTMLElement {
  const texts = TEXTS[mode];
  const card = el(
    "div",
    { class: "mask-box fill-card", role: "dialog", "aria-modal": "true", "aria-label": texts.title },
    [
      el("div", { class: "fill-head" }, [
        el("strong", {}, [texts.title]),
        el("span", { class: "fill-hint" }, [texts.hint]),
        c.close,
      ]),
      el("div", { class: "fill-stage" }, stage),
      el("div", { class: "fill-bar" }, [...c.tools, c.featherLabel]),
      el("div", { class: "fill-bar" }, [c.prompt, c.start]),
      c.status,
    ],
  );
  return el("div", { class: "mask-dlg fill-overlay" }, [card]);
}

/** What the job is sent, or the sentence that says what is missing. */
function fillParams(mode: FillMode, c: FillControls, layer: HTMLCanvasElement): FillParams | string {
  if (mode === "inpaint") {
    if (!c.prompt.value.trim()) return "Say what should appear in the painted area.";
    const mask = maskDataUrl(layer);
    return mask ? { mask, feather: Number(c.feather.value) } : "Paint the area to change first.";
  }
  const problem = numbersProblem(c.pads);
  if (problem) return problem;
  const pad = c.pads.map((p) => padOf(p.value ?? 0));
  if (pad.every((p) => p === 0)) return "Add pixels on at least one side.";
  return { pad: pad as [number, number, number, number], feather: Number(c.feather.value) };
}

async function runFill(
  mode: FillMode,
  source: string,
  c: FillControls,
  layer: HTMLCanvasElement,
  onDone: (result: string) => void,
): Promise<void> {
  const checked = fillParams(mode, c, layer);
  if (typeof checked === "string") {
    c.status.textContent = checked;
    return;
  }
  c.start.disabled = true;
  c.status.textContent = "Working…";
  try {
    const result = await runNativeFill(mode, source, c.prompt.value.trim(), checked, (p) => {
      c.status.textContent = progressText(p);
    });
    c.status.textContent = `Done → ${shownName(result)}`;
    onDone(result);
  } catch (e) {
    c.status.textContent = engineFailure(TEXTS[mode].title, e);
  } finally {
    c.start.disabled = false;
  }
}

/** Puts the overlay on the page as the one open panel, its focus held inside until Close. */
function showPanel(overlay: HTMLElement, close: HTMLButtonElement): void {
  const panel = {
    close() {
      overlay.remove();
      modal.release();
      if (openPanel === panel) openPanel = null;
    },
  };
  close.addEventListener("click", () => panel.close());
  document.body.append(overlay);
  const modal = openModal(overlay, () => panel.close());
  openPanel = panel;
}

/**
 * Opens the panel on `source`, a still's path below the output folder ("/" separators); `onDone` gets
 * the result's file name after each successful job.
 */
export function openFillPanel(source: string, mode: FillMode, onDone: (result: string) => void): void {
  openPanel?.close();
  const [picture, layer] = fillStage(source, mode);
  const controls = fillControls(mode, layer);
  if (mode === "inpaint") wirePainting(layer, controls.brush);
  controls.start.addEventListener("click", () => void runFill(mode, source, controls, layer, onDone));
  showPanel(fillOverlay(mode, [picture, layer], controls), controls.close);
  controls.prompt.focus();
}
