// The editor's keyboard: which key means what, and when the page may take a key at all.
import { modalOpen } from "../../ui/modal_stack";

export type EditorAction =
  | { kind: "toggle-play" }
  | { kind: "play"; rate: 1 | -1 }
  | { kind: "start" }
  | { kind: "end" }
  | { kind: "step"; frames: number; by_second: boolean }
  | { kind: "split" }
  | { kind: "delete"; ripple: boolean }
  | { kind: "nudge"; frames: number; by_second: boolean }
  | { kind: "trim"; edge: "start" | "end" }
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
    // The selected clip: a frame (with Shift a second) earlier or later, whichever sign Shift gives.
    case ",":
    case "<":
      return { kind: "nudge", frames: -1, by_second: e.shiftKey || key === "<" };
    case ".":
    case ">":
      return { kind: "nudge", frames: 1, by_second: e.shiftKey || key === ">" };
    // Shift+[ and Shift+] trim the selected clip's start or end to the playhead.
    case "[":
    case "{":
      return e.shiftKey || key === "{" ? { kind: "trim", edge: "start" } : null;
    case "]":
    case "}":
      return e.shiftKey || key === "}" ? { kind: "trim", edge: "end" } : null;
    default:
      return null;
  }
}

const TEXT_INPUTS = new Set(["text", "search", "email", "number", "password", "tel", "url"]);
const PRESS_KEYS = new Set([" ", "Enter"]);
const SLIDER_KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

/**
 * Whether the focused control uses the key itself: a text field or a choice every key, a slider (a
 * range or a colour wheel) its arrows, Home and End, a button, a check box or a pool row Space and
 * Enter. Other keys are the page's.
 */
function controlUsesKey(target: EventTarget | null, key: string): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return true;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLInputElement) {
    if (TEXT_INPUTS.has(target.type)) return true;
    return target.type === "range" ? SLIDER_KEYS.has(key) : PRESS_KEYS.has(key);
  }
  if (target instanceof HTMLMediaElement) return PRESS_KEYS.has(key) || SLIDER_KEYS.has(key);
  if (target.getAttribute("role") === "slider") return SLIDER_KEYS.has(key);
  const pressable = target instanceof HTMLButtonElement || target.getAttribute("role") === "button";
  return pressable && PRESS_KEYS.has(key);
}

/**
 * The page takes a key only while it is shown, the key comes from inside it, no modal is open and the
 * focused control does not use that key itself, nor took it already (its default prevented).
 */
export function pageTakesKey(page: HTMLElement, event: KeyboardEvent): boolean {
  if (!page.classList.contains("on") || event.defaultPrevented) return false;
  if (!(event.target instanceof Node) || !page.contains(event.target)) return false;
  if (modalOpen()) return false;
  return !controlUsesKey(event.target, event.key);
}
