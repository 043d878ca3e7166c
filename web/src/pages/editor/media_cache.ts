// The media elements the viewer draws and plays from. Each video or audio element holds a media
// pipeline, costly to start and to keep: a clip has one only while the playhead is over it, and an
// element set aside is kept, paused, for the next clip of the same file, a bounded number in all.
// A file of a project just opened waits for its check: the program lets the page load it only once
// it has been probed, and an element refused before then would stay empty.
import { assetUrl } from "../../host/bridge";
import type { EditorAsset } from "../../editor/project";

export type ClipMedia = HTMLImageElement | HTMLVideoElement | HTMLAudioElement;

/** How many elements are kept set aside at most; the longest unused is emptied first. */
const SPARE_LIMIT = 16;

interface Held {
  media: ClipMedia;
  /** What the element plays: its file and the kind of element. */
  plays: string;
}

function release(media: ClipMedia): void {
  if (media instanceof HTMLMediaElement) {
    media.pause();
    media.removeAttribute("src");
    media.load();
  } else {
    media.removeAttribute("src");
  }
}

function makeMedia(asset: EditorAsset, forAudioTrack: boolean): ClipMedia {
  const media: ClipMedia =
    asset.kind === "image" ? new Image() : forAudioTrack ? new Audio() : document.createElement("video");
  // Read-back into the canvas needs the request made with CORS, so this comes before the source.
  media.crossOrigin = "anonymous";
  if (media instanceof HTMLVideoElement) {
    media.muted = true;
    media.playsInline = true;
  }
  if (media instanceof HTMLMediaElement) media.preload = "auto";
  media.src = assetUrl(asset.path);
  return media;
}

export class MediaCache {
  /** The elements of the clips under the playhead, by clip id. */
  private readonly inUse = new Map<string, Held>();
  /** Elements set aside, the longest unused first. */
  private spares: Held[] = [];
  /** Files whose check has not answered yet. */
  private unchecked = new Set<string>();

  /** The clip's element; null while its file waits for its check. */
  get(clipId: string, asset: EditorAsset, forAudioTrack: boolean): ClipMedia | null {
    let held = this.inUse.get(clipId);
    if (!held) {
      if (this.unchecked.has(asset.path)) return null;
      const plays = `${asset.kind === "image" ? "image" : forAudioTrack ? "audio" : "video"} ${asset.path}`;
      held = this.takeSpare(plays) ?? { media: makeMedia(asset, forAudioTrack), plays };
      this.inUse.set(clipId, held);
    }
    return held.media;
  }

  /** The last set aside of those that play `plays`, taken out of the spares. */
  private takeSpare(plays: string): Held | undefined {
    for (let k = this.spares.length - 1; k >= 0; k--)
      if (this.spares[k]!.plays === plays) return this.spares.splice(k, 1)[0];
    return undefined;
  }

  /** Sets aside, paused, the elements of every clip but those shown. */
  setAsideAllBut(shown: ReadonlySet<string>): void {
    for (const [id, held] of this.inUse) {
      if (shown.has(id)) continue;
      this.inUse.delete(id);
      if (held.media instanceof HTMLMediaElement) held.media.pause();
      this.spares.push(held);
    }
    for (const dropped of this.spares.splice(0, Math.max(0, this.spares.length - SPARE_LIMIT))) release(dropped.media);
  }

  /** Empties the elements of clips that no longer exist. */
  keepOnly(clipIds: ReadonlySet<string>): void {
    for (const [id, held] of this.inUse) {
      if (clipIds.has(id)) continue;
      release(held.media);
      this.inUse.delete(id);
    }
  }

  /** Empties every element: another project's files are not this one's. */
  clear(): void {
    this.keepOnly(new Set());
    for (const held of this.spares) release(held.media);
    this.spares = [];
  }

  /** The files of the project just shown wait for their checks; any other file loads as before. */
  awaitChecks(paths: Iterable<string>): void {
    this.unchecked = new Set(paths);
  }

  /** The file's check has answered: it loads from now on, or fails to as what it is. */
  checked(path: string): void {
    this.unchecked.delete(path);
  }

  pauseAll(): void {
    for (const { media } of this.inUse.values()) if (media instanceof HTMLMediaElement) media.pause();
  }
}
