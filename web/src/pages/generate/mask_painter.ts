// The mask painter: paint over the source picture; the mask is black where untouched, clear where painted.
import { need } from "../../ui/el";
import { openModal, type Modal } from "../../ui/modal_stack";
import { showError } from "./feedback";
import { buildExtraInputs } from "./extra_inputs";
import { generateState } from "./generate_state";
import { canvasPoint, paintCanvasSize } from "../../ui/mask_geometry";
import { currentPreset } from "../../presets/current_preset";

export const NO_SOURCE = "Drop the source image first; the mask is painted over it.";
export const SOURCE_UNREADABLE = "The source could not be opened as a picture, so no mask can be painted over it.";
const PAINT = "rgba(200, 169, 106, 0.85)";

const painter = {
  painting: false,
  erase: false,
  size: 40,
  nodeId: null as string | null,
  fullW: 0,
  fullH: 0,
  opened: 0,
};

const dialog = () => need("mask-dlg");
const paintLayer = () => need<HTMLCanvasElement>("mask-paint");
const context = (c: HTMLCanvasElement) => c.getContext("2d")!;

let modal: Modal | null = null;

function close(): void {
  painter.painting = false;
  painter.opened += 1;
  dialog().hidden = true;
  modal?.release();
  modal = null;
}

export function openMaskPainter(nodeId: string): void {
  const file = generateState.sourceFile;
  if (!file) return showError(NO_SOURCE);
  painter.nodeId = nodeId;
  const token = ++painter.opened;
  const base = need<HTMLCanvasElement>("mask-base");
  const paint = paintLayer();
  context(base).clearRect(0, 0, base.width, base.height);
  context(paint).clearRect(0, 0, paint.width, paint.height);
  dialog().hidden = false;
  modal ??= openModal(dialog(), close);
  const url = URL.createObjectURL(file);
  const picture = new Image();
  picture.onload = () => {
    URL.revokeObjectURL(url);
    if (token !== painter.opened) return;
    const [w, h] = paintCanvasSize(picture.naturalWidth, picture.naturalHeight);
    base.width = paint.width = w;
    base.height = paint.height = h;
    painter.fullW = picture.naturalWidth;
    painter.fullH = picture.naturalHeight;
    context(base).drawImage(picture, 0, 0, w, h);
    context(paint).clearRect(0, 0, w, h);
  };
  picture.onerror = () => {
    URL.revokeObjectURL(url);
    if (token !== painter.opened) return;
    close();
    showError(SOURCE_UNREADABLE);
  };
  picture.src = url;
}

function dab(e: PointerEvent): void {
  const canvas = paintLayer();
  const shown = canvas.getBoundingClientRect();
  const [x, y] = canvasPoint(e.clientX - shown.left, e.clientY - shown.top, shown, canvas);
  const g = context(canvas);
  g.globalCompositeOperation = painter.erase ? "destination-out" : "source-over";
  g.fillStyle = PAINT;
  g.beginPath();
  g.arc(x, y, painter.size / 2, 0, Math.PI * 2);
  g.fill();
}

function setErase(erase: boolean): void {
  painter.erase = erase;
  for (const [id, on] of [
    ["mask-brush", !erase],
    ["mask-erase", erase],
  ] as const) {
    need(id).classList.toggle("on", on);
    need(id).setAttribute("aria-pressed", String(on));
  }
}

/** Black and opaque at full size; the paint layer, stretched over it, takes the opacity away. */
function useMask(): void {
  const nodeId = painter.nodeId;
  const preset = currentPreset();
  const full = document.createElement("canvas");
  full.width = painter.fullW;
  full.height = painter.fullH;
  const g = context(full);
  g.fillStyle = "#000";
  g.fillRect(0, 0, full.width, full.height);
  g.globalCompositeOperation = "destination-out";
  g.drawImage(paintLayer(), 0, 0, full.width, full.height);
  close();
  full.toBlob((blob) => {
    if (!blob || nodeId === null) return;
    generateState.extraInputs.set(nodeId, new File([blob], "zorv_mask.png", { type: "image/png" }));
    if (preset && preset === currentPreset()) buildExtraInputs(preset);
  }, "image/png");
}

export function wireMaskPainter(): void {
  const paint = paintLayer();
  paint.addEventListener("pointerdown", (e) => {
    painter.painting = true;
    paint.setPointerCapture(e.pointerId);
    dab(e);
  });
  paint.addEventListener("pointermove", (e) => {
    if (painter.painting) dab(e);
  });
  for (const end of ["pointerup", "pointercancel", "lostpointercapture"] as const) {
    paint.addEventListener(end, () => (painter.painting = false));
  }
  need("mask-brush").addEventListener("click", () => setErase(false));
  need("mask-erase").addEventListener("click", () => setErase(true));
  const size = need<HTMLInputElement>("mask-size");
  size.addEventListener("input", () => (painter.size = Number(size.value) || 40));
  need("mask-clear").addEventListener("click", () => context(paint).clearRect(0, 0, paint.width, paint.height));
  need("mask-cancel").addEventListener("click", close);
  need("mask-use").addEventListener("click", useMask);
}
