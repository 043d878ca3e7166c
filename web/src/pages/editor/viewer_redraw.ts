// Says on each animation frame whether the viewer's picture may be out of date, so an idle editor
// does not redraw the same picture, and read it back for the scopes, sixty times a second.
import type { ViewerFrame } from "./viewer";

/**
 * After a picture first comes out whole it is drawn this many more frames, and for at least this
 * long: a video hands over the frame it seeked to a little after it says the seek is done.
 */
const SETTLE_FRAMES = 10;
const SETTLE_MS = 500;

export class ViewerRedraw {
  private last: ViewerFrame | null = null;
  /** When the picture last changed or was not yet whole, and the frames drawn since. */
  private since = 0;
  private framesSince = 0;

  due(inputs: ViewerFrame, now: number): boolean {
    if (inputs.playing || this.changed(inputs)) return true;
    return this.framesSince < SETTLE_FRAMES || now - this.since < SETTLE_MS;
  }

  /** A frame was drawn from `inputs`; `whole` says nothing in it was still loading or seeking. */
  drew(inputs: ViewerFrame, whole: boolean, now: number): void {
    if (!whole || this.changed(inputs)) {
      this.since = now;
      this.framesSince = 0;
    } else {
      this.framesSince += 1;
    }
    this.last = inputs;
  }

  /** The picture is gone (the page was left, its context given up): the next frame draws. */
  forget(): void {
    this.last = null;
  }

  private changed(inputs: ViewerFrame): boolean {
    const last = this.last;
    return (
      last === null ||
      last.project !== inputs.project ||
      last.playhead !== inputs.playhead ||
      last.playing !== inputs.playing ||
      last.rate !== inputs.rate
    );
  }
}
