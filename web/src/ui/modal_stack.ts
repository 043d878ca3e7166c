// The open modals, the top one owning the keyboard: Escape closes it wherever the focus is, Tab and
// Shift+Tab go round its own controls, and a focus that leaves it (a click on its backdrop, the window
// handing the focus elsewhere) is brought back. Other keys reach only the modal's own controls: a key
// pressed outside it is swallowed and the focus returns into it; the studio's shortcuts and the pages'
// keys ask `modalOpen` before they act. Modals stack (the fill panel above the lightbox): only the top
// one acts, and closing it gives the focus back to where it was before it opened.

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

export interface Modal {
  /** Leaves the stack and focuses what had the focus before; later calls do nothing. */
  release(): void;
}

interface Entry {
  container: HTMLElement;
  /** What Escape does: the owner closes the modal, which releases it. */
  close: () => void;
}

const stack: Entry[] = [];
const wired = new WeakSet<Document>();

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

export function modalOpen(): boolean {
  return stack.length > 0;
}

/** Whether the container is the modal that acts now. */
export function isTopModal(container: HTMLElement): boolean {
  return stack.at(-1)?.container === container;
}

function focusInto(top: Entry): void {
  (tabbable(top.container)[0] ?? top.container).focus({ preventScroll: true });
}

function step(top: Entry, back: boolean): void {
  const stops = tabbable(top.container);
  if (stops.length === 0) {
    top.container.focus({ preventScroll: true });
    return;
  }
  const at = stops.indexOf(top.container.ownerDocument.activeElement as HTMLElement);
  const next = at < 0 ? (back ? stops.length - 1 : 0) : (at + (back ? -1 : 1) + stops.length) % stops.length;
  stops[next]?.focus();
}

function inside(top: Entry, target: EventTarget | null): boolean {
  return target instanceof Node && top.container.contains(target);
}

function onKey(e: KeyboardEvent): void {
  const top = stack.at(-1);
  if (!top) return;
  const plain = !e.ctrlKey && !e.altKey && !e.metaKey;
  if (e.key === "Escape" && plain) {
    e.preventDefault();
    e.stopPropagation();
    top.close();
  } else if (e.key === "Tab" && plain) {
    e.preventDefault();
    step(top, e.shiftKey);
  } else if (!inside(top, e.target)) {
    e.preventDefault();
    e.stopPropagation();
    focusInto(top);
  }
}

// The window can hand the focus anywhere; it comes back.
function onFocus(e: FocusEvent): void {
  const top = stack.at(-1);
  if (top && !inside(top, e.target)) focusInto(top);
}

// A press outside the modal (its backdrop) leaves the focus where it is instead of dropping it on the page.
function onPointer(e: MouseEvent): void {
  const top = stack.at(-1);
  if (top && !inside(top, e.target)) e.preventDefault();
}

function wire(doc: Document): void {
  if (wired.has(doc)) return;
  wired.add(doc);
  // The document's capture phase comes before every listener of the page, the modals' own included.
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("focusin", onFocus, true);
  doc.addEventListener("mousedown", onPointer, true);
}

/** Puts the container on top of the stack; `close` is what Escape runs. */
export function openModal(container: HTMLElement, close: () => void): Modal {
  const doc = container.ownerDocument;
  wire(doc);
  const before = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;
  // A click on its text focuses the modal itself rather than nothing.
  if (!container.hasAttribute("tabindex")) container.tabIndex = -1;
  const entry: Entry = { container, close };
  stack.push(entry);
  let held = true;
  return {
    release() {
      if (!held) return;
      held = false;
      stack.splice(stack.indexOf(entry), 1);
      if (before?.isConnected) before.focus({ preventScroll: true });
    },
  };
}
