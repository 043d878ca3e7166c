// The studio's first show is the page's costliest moment: every element styled and laid out for the first
// time, and each glyph that Montserrat lacks (the Return arrow, the folds' markers) looked up in the
// system's fonts. Drawn in one frame it held the page's thread for 50-70 ms on a machine that paints
// without a GPU, and every answer from the program waited behind it. Shown a region a frame, no frame
// holds it for long; the regions still to come are not drawn (frame.css).
import { focusLost, focusShownPage } from "../frame/navigation";

const STEPS = ["bars", "foot", "page", "controls"] as const;

let arrival = 0;

/** Shows the hidden studio a region a frame: its bars first, then the foot, the page, its controls, its folds. */
export function arrive(app: HTMLElement): void {
  const mine = ++arrival;
  let step = 0;
  app.dataset.arriving = STEPS[step];
  app.hidden = false;
  const next = (): void => {
    if (mine !== arrival) return;
    step += 1;
    if (step < STEPS.length) {
      app.dataset.arriving = STEPS[step];
      requestAnimationFrame(next);
    } else {
      delete app.dataset.arriving;
      // The keyboard starts in the page, not on the title bar's buttons above it.
      if (focusLost()) focusShownPage();
    }
  };
  // The first callback comes before the frame that draws the bars: the foot waits for the one after.
  requestAnimationFrame(() => requestAnimationFrame(next));
}

/** Ends an arrival under way, as when the start screen comes back. */
export function stopArriving(app: HTMLElement): void {
  arrival += 1;
  delete app.dataset.arriving;
}
