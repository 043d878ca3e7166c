// The side bar's width and fold: a handle on its right edge resizes it, a double click resets it,
// Ctrl+\ hides it. The state outlives the program in local storage.
import { readJson, STORAGE_KEYS, writeJson } from "../core/storage";
import { el, need } from "../ui/el";

export interface SidebarState {
  /** Pixels; 0 is the style sheet's width. */
  w: number;
  collapsed: boolean;
}

const SIDE_MIN = 120;
const SIDE_MAX = 360;
const DEFAULT_STATE: SidebarState = { w: 0, collapsed: false };

/** A width within the drag limits, 0 kept as "the style sheet's". */
export function clampWidth(w: number): number {
  if (w === 0 || !Number.isFinite(w)) return 0;
  return Math.min(SIDE_MAX, Math.max(SIDE_MIN, Math.round(w)));
}

const isSidebarState = (v: unknown): v is { w: number; collapsed?: unknown } =>
  typeof v === "object" && v !== null && typeof (v as { w?: unknown }).w === "number";

/** The stored state; a width from an older build or a hand edit is clamped. */
export function storedSidebar(): SidebarState {
  const stored = readJson(STORAGE_KEYS.sidebar, isSidebarState, () => DEFAULT_STATE);
  return { w: clampWidth(stored.w), collapsed: stored.collapsed === true };
}

let state: SidebarState = DEFAULT_STATE;

export function sidebarState(): SidebarState {
  return { ...state };
}

export function setSidebar(next: SidebarState): void {
  state = { w: clampWidth(next.w), collapsed: next.collapsed };
  const app = need("app");
  const side = need("side");
  app.style.gridTemplateColumns = state.collapsed
    ? "0px minmax(0, 1fr)"
    : state.w !== 0
      ? `${state.w}px minmax(0, 1fr)`
      : "";
  side.classList.toggle("collapsed", state.collapsed);
  side.inert = state.collapsed;
  need("ws-handle").classList.toggle("collapsed", state.collapsed);
  writeJson(STORAGE_KEYS.sidebar, state);
}

export function toggleSidebar(): void {
  setSidebar({ ...state, collapsed: !state.collapsed });
}

export function wireSideBar(): void {
  const app = need("app");
  // The handle is a grid item of the side bar's area, so the layout keeps it on the edge at any size.
  const handle = el("div", {
    id: "ws-handle",
    class: "ws-handle",
    role: "separator",
    "aria-orientation": "vertical",
    "aria-label": "Side bar edge",
    title: "Drag to resize the side bar · double-click to reset · Ctrl+\\ to hide",
  });
  app.append(handle);
  let dragging = false;
  handle.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    dragging = true;
    handle.setPointerCapture?.(e.pointerId);
    if (state.collapsed) setSidebar({ w: state.w, collapsed: false });
  });
  handle.addEventListener("pointermove", (e) => {
    if (!dragging) return;
    const w = Math.round(e.clientX - app.getBoundingClientRect().left);
    setSidebar({ w: Math.min(SIDE_MAX, Math.max(SIDE_MIN, w)), collapsed: false });
  });
  const stop = () => {
    dragging = false;
  };
  handle.addEventListener("pointerup", stop);
  handle.addEventListener("pointercancel", stop);
  handle.addEventListener("dblclick", () => setSidebar(DEFAULT_STATE));
  setSidebar(storedSidebar());
}
