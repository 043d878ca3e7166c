// One media element per clip id. Each video or audio element holds a media pipeline, so an element
// whose clip is gone is paused and emptied, not just forgotten.
import { assetUrl } from "../../host/bridge";
import type { EditorAsset } from "../../editor/project";

export type ClipMedia = HTMLImageElement | HTMLVideoElement | HTMLAudioElement;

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
  private readonly elements = new Map<string, ClipMedia>();

  get(clipId: string, asset: EditorAsset, forAudioTrack: boolean): ClipMedia {
    let media = this.elements.get(clipId);
    if (!media) {
      media = makeMedia(asset, forAudioTrack);
      this.elements.set(clipId, media);
    }
    return media;
  }

  all(): [string, ClipMedia][] {
    return [...this.elements];
  }

  /** Drops the elements of clips that no longer exist. */
  keepOnly(clipIds: ReadonlySet<string>): void {
    for (const [id, media] of this.elements) {
      if (clipIds.has(id)) continue;
      release(media);
      this.elements.delete(id);
    }
  }

  clear(): void {
    this.keepOnly(new Set());
  }

  pauseAll(): void {
    for (const media of this.elements.values()) if (media instanceof HTMLMediaElement) media.pause();
  }
}
