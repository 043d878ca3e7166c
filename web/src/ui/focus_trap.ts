// Keeps the keyboard inside an open modal: Tab and Shift+Tab go round its own controls, focus that
// leaves it some other way is brought back, and releasing it gives the focus back to where it was
// before the modal opened. Modals may stack (the fill panel above the lightbox): only the top one acts.

const TABBABLE = [
  "a[href]",
  "button",
  "input:not([type=hidden])",
  "select",
  "textarea",
  "audio[controls]",
  "video[controls]",
  "[tabindex]",
  "[contenteditable]",
].join(",");

export interface FocusTrap {
  /** Stops trapping and focuses what had the focus before; later calls do nothing. */
  release(): void;
}

const traps: HTMLElement[] = [];

function isTop(container: HTMLElement): boolean {
  return traps[traps.length - 1] === container;
}

function shown(element: HTMLElement): boolean {
  if (element.closest("[hidden]")) return false;
  return typeof element.checkVisibility !== "function" || element.checkVisibility();
}

/** The controls Tab reaches inside the container, in document order. */
export function tabbable(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (e) => e.tabIndex >= 0 && !(e as HTMLButtonElement).disabled && shown(e),
  );
}

export function trapFocus(container: HTMLElement): FocusTrap {
  const doc = container.ownerDocument;
  const before = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;

  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "Tab" || e.ctrlKey || e.altKey || e.metaKey || !isTop(container)) return;
    e.preventDefault();
    const stops = tabbable(container);
    if (stops.length === 0) {
      container.focus({ preventScroll: true });
      return;
    }
    const at = stops.indexOf(doc.activeElement as HTMLElement);
    const step = e.shiftKey ? -1 : 1;
    const next = at < 0 ? (e.shiftKey ? stops.length - 1 : 0) : (at + step + stops.length) % stops.length;
    stops[next]?.focus();
  };
  // A click behind the backdrop cannot happen, but the window can hand the focus anywhere.
  const onFocus = (e: FocusEvent) => {
    if (!isTop(container) || !(e.target instanceof Node) || container.contains(e.target)) return;
    (tabbable(container)[0] ?? container).focus({ preventScroll: true });
  };
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("focusin", onFocus, true);
  traps.push(container);

  let held = true;
  return {
    release() {
      if (!held) return;
      held = false;
      doc.removeEventListener("keydown", onKey, true);
      doc.removeEventListener("focusin", onFocus, true);
      traps.splice(traps.indexOf(container), 1);
      if (before?.isConnected) before.focus({ preventScroll: true });
    },
  };
}
