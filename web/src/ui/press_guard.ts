// A double press does one press's work. A press counts once: a second press while the work of the first
// is under way (a file dialog open, a key being sent) does nothing, and so does one that follows the first
// within the desktop's double-click time (the second click of a double click, or two clicks an automation
// makes at once). A click the page's own script makes (`click()`) is meant and never counts as a repeat.
// And a redraw never puts a different action under a double click: its second click, landing on another
// control than its first did, is dropped before any handler sees it.

/** The desktop's usual double-click time. */
export const DOUBLE_PRESS_MS = 400;

export type PressWork = () => void | Promise<unknown>;

export interface PressGuard {
  /** Runs the work unless a press of this guard is under way or has just been made. */
  press(work: PressWork, event?: MouseEvent | KeyboardEvent): void;
  /** Whether the work of the last press is still running. */
  readonly busy: boolean;
}

export function pressGuard(now: () => number = () => performance.now()): PressGuard {
  let running = false;
  let last = -Infinity;
  return {
    get busy() {
      return running;
    },
    press(work, event) {
      const repeat = event instanceof MouseEvent && event.detail > 1;
      const byHand = event === undefined || event.isTrusted === true;
      const soon = byHand && now() - last < DOUBLE_PRESS_MS;
      if (running || repeat || soon) return;
      last = now();
      const done = work();
      if (!(done instanceof Promise)) return;
      running = true;
      const end = () => (running = false);
      done.then(end, end);
    },
  };
}

/** Wires the button's clicks through a guard of its own; answers the guard (Enter in a field may share it). */
export function onPress(button: HTMLElement, work: PressWork): PressGuard {
  const guard = pressGuard();
  button.addEventListener("click", (e) => guard.press(work, e));
  return guard;
}

const CONTROL = "button, a[href], input, select, [role='button']";

/** The one listener that keeps a double click's second click on the control its first one pressed. */
export function wireDoubleClickGuard(doc: Document): void {
  let first: Element | null = null;
  doc.addEventListener(
    "click",
    (e) => {
      const control = e.target instanceof Element ? e.target.closest(CONTROL) : null;
      if (e.detail <= 1) {
        first = control;
        return;
      }
      if (control && control !== first) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
    },
    true,
  );
}
