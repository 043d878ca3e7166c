// Tiles under the source for a preset's further image and video inputs, its masks and its stills.
import type { UiNode } from "../../engines/comfy/types";
import type { Preset } from "../../presets/preset_types";
import { el, need } from "../../ui/el";
import { generateState } from "./generate_state";
import { isVideoFile } from "../../core/video_file";
import { acceptFileDrops } from "../../ui/file_drops";
import { pictureRefusal } from "../../ui/picture_file";
import { showError } from "./feedback";

export const MASK_TIP = "Click to paint the mask (or drop a PNG with alpha)";

/** The node's title (or its kind) up to the first "-", "—" or ":". */
export function tileName(node: Pick<UiNode, "title" | "type">): string {
  const title = node.title || (node.type.toLowerCase().includes("video") ? "Video" : "Image");
  return title.split(/\s*[-—:]/)[0]!.trim() || title;
}

export const isMaskTile = (node: Pick<UiNode, "title">) => /png with alpha|mask/i.test(node.title ?? "");

// The painter registers itself here so the tiles do not depend on it.
let paintMask: (nodeId: string) => void = () => undefined;
export function useMaskPainter(open: (nodeId: string) => void): void {
  paintMask = open;
}

let tileUrls: string[] = [];

function preview(file: File): HTMLElement {
  const url = URL.createObjectURL(file);
  tileUrls.push(url);
  if (isVideoFile(file)) return el("video", { src: url, muted: true, loop: true, autoplay: true, playsinline: true });
  return el("img", { src: url, alt: "" });
}

function pickFiles(accept: string, many: boolean, take: (files: File[]) => void): void {
  const input = el("input", { type: "file", accept, multiple: many });
  input.addEventListener("change", () => take([...(input.files ?? [])]));
  input.click();
}

function tile(
  label: Node[],
  attrs: Record<string, string>,
  open: () => void,
  dropped: (files: File[]) => void,
): HTMLElement {
  const t = el("div", { class: "input-tile", role: "button", tabindex: 0, ...attrs }, label);
  t.addEventListener("click", open);
  t.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    open();
  });
  acceptFileDrops(t, dropped);
  return t;
}

function inputTile(p: Preset, node: UiNode, video: boolean): HTMLElement {
  const id = String(node.id);
  const name = tileName(node);
  const mask = !video && isMaskTile(node);
  const chosen = generateState.extraInputs.get(id);
  const take = async (files: File[]) => {
    const file = files[0];
    if (!file) return;
    const refusal = video ? null : await pictureRefusal(file);
    if (refusal) return showError(refusal);
    generateState.extraInputs.set(id, file);
    buildExtraInputs(p);
  };
  const body = chosen
    ? [preview(chosen), el("span", { class: "tile-name" }, [name])]
    : [el("span", { class: "plus" }, ["+"]), el("span", { class: "tile-name" }, [name])];
  const attrs: Record<string, string> = { "data-node": id, "aria-label": name };
  if (mask) attrs.title = MASK_TIP;
  const open = mask ? () => paintMask(id) : () => pickFiles(video ? "video/*" : "image/*", false, (f) => void take(f));
  const t = tile(body, attrs, open, (f) => void take(f));
  if (mask) t.classList.add("mask");
  return t;
}

function stillsTile(p: Preset): HTMLElement {
  const count = generateState.sequencerStills.length;
  const take = (files: File[]) => {
    const stills = files.filter((f) => !isVideoFile(f));
    if (stills.length === 0) return;
    generateState.sequencerStills = stills;
    buildExtraInputs(p);
  };
  const body =
    count > 0
      ? [el("span", { class: "plus" }, [String(count)]), el("span", { class: "tile-name" }, ["stills"])]
      : [el("span", { class: "plus" }, ["+"]), el("span", { class: "tile-name" }, ["Stills (many)"])];
  return tile(body, { "data-stills": "", "aria-label": "Stills" }, () => pickFiles("image/*", true, take), take);
}

export function buildExtraInputs(p: Preset): void {
  for (const url of tileUrls) URL.revokeObjectURL(url);
  tileUrls = [];
  const f = p.fields;
  const tiles = [
    ...f.images.slice(1).map((n) => inputTile(p, n, false)),
    ...f.videos.slice(1).map((n) => inputTile(p, n, true)),
  ];
  if (f.multi) tiles.push(stillsTile(p));
  const area = need("extra-inputs");
  area.replaceChildren(...tiles);
  area.hidden = tiles.length === 0;
}
