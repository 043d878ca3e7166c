// An image and a video in one place, of which one shows: a still or a playing clip.

/** Stops a video and lets go of its source, so WebKit frees the media pipeline behind it. */
export function releaseVideo(video: HTMLVideoElement): void {
  video.pause();
  video.removeAttribute("src");
  video.load();
}

export function showInPair(image: HTMLImageElement, video: HTMLVideoElement, url: string, still: boolean): void {
  if (still) {
    releaseVideo(video);
    video.hidden = true;
    image.src = url;
    image.hidden = false;
  } else {
    image.hidden = true;
    image.removeAttribute("src");
    video.src = url;
    video.hidden = false;
    video.play().catch(() => undefined);
  }
}
