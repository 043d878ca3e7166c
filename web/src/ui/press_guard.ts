// A double press does one press's work. A press counts once: a second press while the work of the first
// is under way (a file dialog open, a key being sent) does nothing, and so does a click that follows a
// click within the desktop's double-click time with no other key or click between them (the second click
// of a double click, or two clicks an automation makes at once). Keys (Enter on a button or in a field)
// and the page's own `click()` are meant each time and never count as a repeat.
// And a redraw never puts a different action under a double click: its second click, landing on another
// control than its first did, is dropped before any handler sees it.

/** The desktop's usual double-click time. */
export const DOUBLE_PRESS_MS = 400;

/** Keys and clicks the user made so far (counted once the document's guard is wired). */
let inputs = 0;

export type PressWork = () => void | Promise<unknown>;

/** What tells a press's origin: a click by the pointer has a count of clicks and is trusted. */
export interface PressEvent {
  readonly isTrusted: boolean;
  readonly detail: number;
}

export interface PressGuard {
  /** Runs the work unless a press of this guard is under way or has just been made. */
  press(work: PressWork, event?: PressEvent): void;
  /** Whether the work of the last press is still running. */
  readonly busy: boolean;
}

export function pressGuard(now: () => number = () => performance.now()): PressGuard {
  let running = false;
  let lastClick = -Infinity;
  let inputsAtClick = -Infinity;
  return {
    get busy() {
      return running;
    },
    press(work, event) {
      const click = event?.isTrusted === true && event.detail > 0;
      // The click itself is the one input since the last one when nothing came between them.
      const straight = click && now() - lastClick < DOUBLE_PRESS_MS && inputs - inputsAtClick <= 1;
      if (running || (event?.detail ?? 0) > 1 || straight) return;
      if (click) {
        lastClick = now();
        inputsAtClick = inputs;
      }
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
const wired = new WeakSet<Document>();

/**
 * The one listener that keeps a double click's second click on the control its first one pressed; it
 * also counts the keys and clicks that tell two clicks apart.
 */
export function wireDoubleClickGuard(doc: Document): void {
  if (wired.has(doc)) return;
  wired.add(doc);
  let first: Element | null = null;
  doc.addEventListener("keydown", () => (inputs += 1), true);
  doc.addEventListener(
    "click",
    (e) => {
      inputs += 1;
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
