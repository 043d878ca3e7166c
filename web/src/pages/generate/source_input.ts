// The source drop zone: one image or clip for the preset, previewed in place.
import { el, need } from "../../ui/el";
import { hideError, showError } from "./feedback";
import { generateState } from "./generate_state";
import { isVideoFile } from "../../core/video_file";
import { acceptFileDrops } from "../../ui/file_drops";
import { pictureRefusal } from "../../ui/picture_file";
import { currentPreset } from "../../presets/current_preset";

export const NEEDS_VIDEO = "This preset works on a video. Drop an MP4 or MOV clip.";
export const NEEDS_IMAGE = "This preset needs a still image. Switch to Video to Video for clips.";

let previewUrl: string | null = null;
/** Counts the files offered; a file whose check ends after a newer one arrived is not taken. */
let offered = 0;

function dropPreviewUrl(): void {
  if (previewUrl) URL.revokeObjectURL(previewUrl);
  previewUrl = null;
}

const presetTakesVideo = () => {
  const f = currentPreset()?.fields;
  return !!f && (!!f.video || f.videos.length > 0);
};

/** Takes a file as the source when it fits the current preset (a still must decode); answers whether it did. */
export async function setSourceFile(file: File): Promise<boolean> {
  const mine = ++offered;
  const video = isVideoFile(file);
  if (currentPreset()) {
    const wantsVideo = presetTakesVideo();
    if (wantsVideo && !video) return (showError(NEEDS_VIDEO), false);
    if (!wantsVideo && video) return (showError(NEEDS_IMAGE), false);
  }
  const refusal = video ? null : await pictureRefusal(file);
  if (refusal) {
    if (mine === offered) showError(refusal);
    return false;
  }
  if (mine !== offered) return false;
  generateState.sourceFile = file;
  dropPreviewUrl();
  previewUrl = URL.createObjectURL(file);
  const img = need<HTMLImageElement>("src-img");
  const clip = need<HTMLVideoElement>("src-video");
  if (video) {
    img.hidden = true;
    img.removeAttribute("src");
    clip.src = previewUrl;
    clip.hidden = false;
    clip.play().catch(() => undefined);
  } else {
    clip.pause();
    clip.removeAttribute("src");
    clip.load();
    clip.hidden = true;
    img.src = previewUrl;
    img.hidden = false;
  }
  need("drop-hint").hidden = true;
  hideError();
  return true;
}

export function clearSource(): void {
  generateState.sourceFile = null;
  const img = need<HTMLImageElement>("src-img");
  const clip = need<HTMLVideoElement>("src-video");
  clip.pause();
  clip.removeAttribute("src");
  clip.load();
  clip.hidden = true;
  img.removeAttribute("src");
  img.hidden = true;
  dropPreviewUrl();
  need("drop-hint").hidden = false;
}

/** The picker, hint and label for an image or a clip; a loaded source of the other kind goes. */
export function applySourceKind(video: boolean): void {
  need<HTMLInputElement>("file").accept = video ? "video/*" : "image/*";
  const hint = video
    ? ["Drop a video here", "MP4 · MOV · first 81 frames are used"]
    : ["Drop image here", "JPG · PNG · 1920×1080 recommended"];
  need("drop-hint").replaceChildren(
    el("strong", {}, [hint[0]!]),
    " or click to browse",
    el("br"),
    el("span", { class: "drop-kinds" }, [hint[1]!]),
  );
  need("drop").setAttribute("aria-label", video ? "Choose source video" : "Choose source image");
  // The same rule as taking the file, so a clip known only by its name is not dropped later.
  const file = generateState.sourceFile;
  if (file && isVideoFile(file) !== video) clearSource();
}

export function wireSourceInput(): void {
  const drop = need("drop");
  const input = need<HTMLInputElement>("file");
  const pick = () => input.click();
  drop.addEventListener("click", pick);
  drop.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    pick();
  });
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    if (file) void setSourceFile(file);
    input.value = "";
  });
  acceptFileDrops(drop, ([file]) => void setSourceFile(file!));
}
