// The editor's keyboard: which key means what, and when the page may take a key at all.

export type EditorAction =
  | { kind: "toggle-play" }
  | { kind: "play"; rate: 1 | -1 }
  | { kind: "start" }
  | { kind: "end" }
  | { kind: "step"; frames: number; by_second: boolean }
  | { kind: "split" }
  | { kind: "delete"; ripple: boolean }
  | { kind: "marker" }
  | { kind: "undo" }
  | { kind: "redo" };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** The action of a key, or null for a key the editor leaves alone. Letters ignore their case. */
export function editorKeyAction(e: KeyPress): EditorAction | null {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if (e.altKey) return null;
  if (e.ctrlKey || e.metaKey) {
    if (key === "z") return e.shiftKey ? { kind: "redo" } : { kind: "undo" };
    if (key === "y") return { kind: "redo" };
    return null;
  }
  switch (key) {
    case " ":
    case "k":
      return { kind: "toggle-play" };
    case "l":
      return { kind: "play", rate: 1 };
    case "j":
      return { kind: "play", rate: -1 };
    case "Home":
      return { kind: "start" };
    case "End":
      return { kind: "end" };
    case "ArrowLeft":
      return { kind: "step", frames: -1, by_second: e.shiftKey };
    case "ArrowRight":
      return { kind: "step", frames: 1, by_second: e.shiftKey };
    case "s":
      return { kind: "split" };
    case "Delete":
    case "Backspace":
      return { kind: "delete", ripple: e.shiftKey };
    case "m":
      return { kind: "marker" };
    default:
      return null;
  }
}

const TEXT_INPUTS = new Set(["text", "search", "email", "number", "password", "tel", "url"]);

/** A text field or a choice keeps its keys; sliders, check boxes and buttons do not. */
function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return TEXT_INPUTS.has(target.type);
  return target.isContentEditable;
}

/**
 * The page takes a key only while it is shown, the key comes from inside it, no dialog is open
 * and the focus is not in a field where the key types.
 */
export function pageTakesKey(page: HTMLElement, event: Event): boolean {
  if (!page.classList.contains("on")) return false;
  if (!(event.target instanceof Node) || !page.contains(event.target)) return false;
  if (page.ownerDocument.querySelector(".zorv-modal")) return false;
  return !isTypingTarget(event.target);
}
