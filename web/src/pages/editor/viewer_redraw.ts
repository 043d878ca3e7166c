// Says on each animation frame whether the viewer's picture may be out of date, so an idle editor
// does not redraw the same picture, and read it back for the scopes, sixty times a second.
import { pictureSource, type ViewerFrame } from "./viewer";

/**
 * After a picture first comes out whole it is drawn this many more frames, and for at least this
 * long: a video hands over the frame it seeked to a little after it says the seek is done.
 */
const SETTLE_FRAMES = 10;
const SETTLE_MS = 500;

export class ViewerRedraw {
  private last: ViewerFrame | null = null;
  /** What the last frame's picture was drawn from, worked out once it is needed. */
  private lastSource: string | null = null;
  /** When the picture last changed or was not yet whole, and the frames drawn since. */
  private since = 0;
  private framesSince = 0;

  due(inputs: ViewerFrame, now: number): boolean {
    if (this.changes(inputs)) return true;
    return this.framesSince < SETTLE_FRAMES || now - this.since < SETTLE_MS;
  }

  /** Whether the picture may differ from the one drawn, beyond settling. */
  changes(inputs: ViewerFrame): boolean {
    return inputs.playing || this.changed(inputs);
  }

  /** A frame was drawn from `inputs`; `whole` says nothing in it was still loading or seeking. */
  drew(inputs: ViewerFrame, whole: boolean, now: number): void {
    if (!whole || this.changed(inputs)) {
      this.since = now;
      this.framesSince = 0;
    } else {
      this.framesSince += 1;
    }
    if (this.last?.project !== inputs.project || this.last.playhead !== inputs.playhead) this.lastSource = null;
    this.last = inputs;
  }

  /** The picture is gone (the page was left, its context given up): the next frame draws. */
  forget(): void {
    this.last = null;
    this.lastSource = null;
  }

  /**
   * Another project object showing the same picture is no change: a clip dragged or a slider moved
   * away from the playhead leaves the viewer as it is.
   */
  private changed(inputs: ViewerFrame): boolean {
    const last = this.last;
    if (
      last === null ||
      last.playhead !== inputs.playhead ||
      last.playing !== inputs.playing ||
      last.rate !== inputs.rate
    )
      return true;
    if (last.project === inputs.project) return false;
    this.lastSource ??= pictureSource(last.project, last.playhead);
    if (pictureSource(inputs.project, inputs.playhead) !== this.lastSource) return true;
    // Compared with this project from now on, so the text is not made again each frame.
    this.last = inputs;
    return false;
  }
}
