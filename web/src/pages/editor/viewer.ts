// Draws the picture under the playhead and keeps the clips' media elements in step with it.
import {
  clipAsset,
  clipEnd,
  clipsAt,
  normalizeGrade,
  sourceSeconds,
  type EditorAsset,
  type EditorClip,
  type EditorProject,
} from "../../editor/project";
import type { ClipRenderer } from "./clip_renderer";
import type { MediaCache } from "./media_cache";

export interface ViewerFrame {
  project: EditorProject;
  playhead: number;
  playing: boolean;
  rate: number;
}

function fadeFactor(clip: EditorClip, frame: number): number {
  const fadeIn = clip.fadeIn > 0 ? Math.min(1, (frame - clip.start) / clip.fadeIn) : 1;
  const fadeOut = clip.fadeOut > 0 ? Math.min(1, (clipEnd(clip) - frame) / clip.fadeOut) : 1;
  return fadeIn * fadeOut;
}

/**
 * The fastest a media element plays along with the playhead. Faster, the viewer seeks it to each frame,
 * as it does going backwards: WebKit's GStreamer player, set to a rate above this while playing and then
 * paused, now and then leaves the page's thread stuck in the pipeline's state change for good.
 */
const FASTEST_PLAYED = 2;

/** The rate a clip's media element plays at to keep up with the frame, or null when it stays paused. */
function playedRate(frame: ViewerFrame, clip: EditorClip): number | null {
  const rate = clip.speed * frame.rate;
  return frame.playing && rate > 0 && rate <= FASTEST_PLAYED ? Math.max(0.0625, rate) : null;
}

/**
 * Moves a media element to where the clip is at the frame. A paused element is aimed at the middle
 * of its source frame: WebKit shows the frame before when seeking exactly onto a frame's start. A seek
 * under way is left to land and the next frame aims again: one seek on top of another starts the
 * pipeline over and, on a busy machine, never catches up.
 */
function keepInStep(media: HTMLMediaElement, frame: ViewerFrame, clip: EditorClip, asset: EditorAsset): void {
  const { project } = frame;
  const target = sourceSeconds(project, clip, Math.round(frame.playhead));
  const rate = playedRate(frame, clip);
  if (rate !== null) {
    // Set only when it changes: WebKit hands each set rate to GStreamer as a seek of its own.
    if (media.playbackRate !== rate) media.playbackRate = rate;
    // The playhead runs `rate` times faster than the clock, so the drift let go grows with it.
    if (!media.seeking && Math.abs(media.currentTime - target) > 0.3 * rate) media.currentTime = target;
    if (media.paused) media.play().catch(() => undefined);
    return;
  }
  if (!media.paused) media.pause();
  if (media.seeking) return;
  const still = target + 0.5 / (asset.fps || project.fps);
  if (Math.abs(media.currentTime - still) > 0.5 / project.fps) media.currentTime = still;
}

function naturalSize(media: HTMLVideoElement | HTMLImageElement): [number, number] {
  return media instanceof HTMLVideoElement
    ? [media.videoWidth, media.videoHeight]
    : [media.naturalWidth, media.naturalHeight];
}

/** The space the viewer has on the page, in CSS pixels, and the screen's pixels per CSS pixel. */
export interface ViewerBox {
  width: number;
  height: number;
  ratio: number;
}

export interface ViewerFit {
  /** The canvas's size on the page, in CSS pixels. */
  shown: [number, number];
  /** Its drawing buffer: the shown size in screen pixels, never more than the frame itself. */
  pixels: [number, number];
}

/**
 * The frame fitted into the box, never enlarged past its own size. The picture is drawn at the size
 * it is seen at, since every pixel more is software GL work nobody sees.
 */
export function viewerFit(project: EditorProject, box: ViewerBox): ViewerFit {
  const scale = Math.min(box.width / project.width, box.height / project.height, 1);
  const shownWidth = project.width * scale;
  const width = Math.max(1, Math.min(project.width, Math.round(shownWidth * box.ratio)));
  return {
    shown: [shownWidth, project.height * scale],
    pixels: [width, Math.max(1, Math.round((width * project.height) / project.width))],
  };
}

/** Whether the picture can still change without an edit: a video loading or seeking, a still loading. */
function stillComing(media: HTMLImageElement | HTMLVideoElement): boolean {
  if (media instanceof HTMLImageElement) return !media.complete;
  if (media.error) return false;
  return media.seeking || media.readyState < HTMLMediaElement.HAVE_CURRENT_DATA;
}

/**
 * What the picture under the playhead is drawn from, as text: two frames with equal texts show the
 * same picture, whichever project objects they come from (a drag elsewhere on the timeline).
 */
export function pictureSource(project: EditorProject, playhead: number): string {
  const under = clipsAt(project, Math.round(playhead)).map(({ track, clip }) => ({
    kind: track.kind,
    muted: track.muted,
    clip,
    asset: project.assets.find((a) => a.id === clip.assetId) ?? null,
  }));
  return JSON.stringify([project.width, project.height, project.fps, under]);
}

/** Draws the frame; says whether the picture came out whole, with nothing still on its way. */
export function drawViewer(
  renderer: ClipRenderer,
  cache: MediaCache,
  frame: ViewerFrame,
  [cw, ch]: [number, number],
): boolean {
  const { project } = frame;
  const at = Math.round(frame.playhead);
  // Sound plays only while its element plays along: paused, scrubbed, backwards or faster, an audio
  // track's element would seek for nothing at every step, so it is set aside until playback needs it.
  const under = clipsAt(project, at).filter(
    ({ track, clip }) => track.kind === "video" || (!track.muted && playedRate(frame, clip) !== null),
  );
  const shown = new Set(under.map((u) => u.clip.id));
  cache.setAsideAllBut(shown);
  renderer.begin(cw, ch);
  let whole = true;
  for (const { track, clip } of [...under].reverse()) {
    let asset: EditorAsset;
    try {
      asset = clipAsset(project, clip);
    } catch {
      continue;
    }
    const fade = fadeFactor(clip, at);
    // A file still waiting for its check is left out; its answer has the picture drawn again.
    if (track.kind === "audio") {
      const media = cache.get(clip.id, asset, true) as HTMLMediaElement | null;
      if (!media) continue;
      keepInStep(media, frame, clip, asset);
      media.volume = Math.min(1, Math.max(0, clip.volume * fade));
      continue;
    }
    if (track.muted) continue;
    const media = cache.get(clip.id, asset, false);
    if (!media || media instanceof HTMLAudioElement) continue;
    if (media instanceof HTMLVideoElement) keepInStep(media, frame, clip, asset);
    if (stillComing(media)) whole = false;
    if (media instanceof HTMLVideoElement && media.readyState < HTMLMediaElement.HAVE_CURRENT_DATA) continue;
    const [w, h] = naturalSize(media);
    if (w === 0 || h === 0) continue;
    const q = cw / project.width;
    const k = Math.min(project.width / w, project.height / h) * clip.transform.scale;
    const dw = w * k * q;
    const dh = h * k * q;
    renderer.draw({
      clip,
      grade: normalizeGrade(clip.grade),
      ...(asset.transfer ? { transfer: asset.transfer } : {}),
      source: media,
      x: (cw - dw) / 2 + clip.transform.x * cw,
      y: (ch - dh) / 2 + clip.transform.y * ch,
      width: dw,
      height: dh,
      opacity: clip.transform.opacity * fade,
    });
  }
  return whole && renderer.whole();
}
