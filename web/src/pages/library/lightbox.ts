// The lightbox: one file of the Library shown over the whole window, with its export and result tools.
// It remembers the file it shows, so its tools never act on a render that finished while it stayed open.
import { isolated } from "../../core/isolated_name";
import { assetUrl, invoke } from "../../host/bridge";
import { need } from "../../ui/el";
import { isTopModal, openModal, type Modal } from "../../ui/modal_stack";
import { releaseVideo, showInPair } from "../../ui/media_pair";
import { libraryKind } from "./library_kind";
import { openModelViewer } from "./model_viewer";
import { lastPathPart, shownName } from "../../core/path_name";

type ShownListener = (path: string) => void;

let shownPath = "";
let modal: Modal | null = null;
const shownListeners: ShownListener[] = [];

/** The full path of the file the lightbox shows ("" before the first one). */
export function lightboxPath(): string {
  return shownPath;
}

/** Called each time the lightbox shows a file, with its full path (the recipe line hangs on this). */
export function onLightboxShown(listener: ShownListener): void {
  shownListeners.push(listener);
}

/** Writes a line under the picture: a tool's outcome, or the file's name. */
export function setLightboxLine(text: string): void {
  need("lb-name").textContent = text;
}

let stillsAsked = 0;

/**
 * A picture as the program answers it for the whole window: itself, or a screen-size copy of one too
 * large to be decoded whole on the page. An answer for a file no longer shown is dropped.
 */
async function showStill(url: string, path: string): Promise<void> {
  const image = need<HTMLImageElement>("lb-image");
  const video = need<HTMLVideoElement>("lb-video");
  releaseVideo(video);
  video.hidden = true;
  image.removeAttribute("src");
  image.hidden = false;
  const asked = ++stillsAsked;
  let shown = url;
  try {
    const picture = await invoke("screen_picture", { path });
    if (picture !== path) shown = assetUrl(picture);
  } catch {
    // The picture itself, which says by its image whether it decodes.
  }
  if (asked === stillsAsked && shownPath === path) image.src = shown;
}

/** Whether the lightbox is showing a file (not merely the one it showed last). */
export function lightboxOpen(): boolean {
  return !need("lightbox").hidden;
}

/** The file shown left the output folder: it says so, and offers no tool that would act on it. */
export function showLightboxGone(): void {
  releaseVideo(need<HTMLVideoElement>("lb-video"));
  need("lb-image").hidden = true;
  need("lb-video").hidden = true;
  need("lb-recipe").hidden = true;
  need("lb-tools").hidden = true;
  setLightboxLine(`${isolated(shownName(lastPathPart(shownPath)))} is no longer in the output folder.`);
}

export function openLightbox(url: string, name: string, path: string): void {
  if (libraryKind(name) === "model") {
    void openModelViewer(url, shownName(name));
    return;
  }
  const still = libraryKind(name) === "still";
  if (still) void showStill(url, path);
  else showInPair(need<HTMLImageElement>("lb-image"), need<HTMLVideoElement>("lb-video"), url, false);
  setLightboxLine(shownName(name));
  shownPath = path;
  const box = need("lightbox");
  for (const part of box.querySelectorAll<HTMLElement>("[data-video-only]")) part.hidden = still;
  need("lb-recipe").hidden = true;
  need("lb-recreate").hidden = true;
  need("lb-tools").hidden = false;
  for (const listener of shownListeners) listener(path);
  box.hidden = false;
  modal ??= openModal(box, closeLightbox);
  // The keyboard and a screen reader arrive in the dialog at once, not on the card behind it.
  if (!box.contains(document.activeElement)) box.focus({ preventScroll: true });
}

/**
 * Hides the lightbox; its video stops and lets go of its media pipeline. While the fill panel or the
 * 3D viewer is open above it, it stays (false).
 */
export function closeLightbox(): boolean {
  const box = need("lightbox");
  if (box.hidden || !isTopModal(box)) return false;
  box.hidden = true;
  modal?.release();
  modal = null;
  releaseVideo(need<HTMLVideoElement>("lb-video"));
  return true;
}

/** `mediaFailed` is told when the file shown cannot be read, perhaps because it is gone. */
export function wireLightbox(mediaFailed: () => void): void {
  const box = need("lightbox");
  for (const media of [need("lb-image"), need("lb-video")])
    media.addEventListener("error", () => {
      if (lightboxOpen() && media.hasAttribute("src")) mediaFailed();
    });
  const keep = [need("lb-image"), need("lb-video"), need("lb-recipe")];
  need("lb-tools").addEventListener("click", (e) => e.stopPropagation());
  box.addEventListener("click", (e) => {
    if (e.target instanceof Node && keep.some((part) => part.contains(e.target as Node))) return;
    closeLightbox();
  });
}
