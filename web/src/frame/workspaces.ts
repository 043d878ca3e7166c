// Named layouts: each switches page, side-bar width and fold, and for the editor its mode and scopes.
import { readJson, STORAGE_KEYS, writeJson } from "../core/storage";
import { chooseEditorLayout, editorLayout, type EditorMode } from "../core/editor_layout";
import { el, need } from "../ui/el";
import { navLinks, shownPage, showPage } from "./navigation";
import { clampWidth, setSidebar, sidebarState } from "./side_bar";
import { isRecord } from "../core/is_record";

export interface Workspace {
  page: string;
  w: number;
  collapsed: boolean;
  mode?: EditorMode;
  scopes?: boolean;
}

const BUILT_IN_WORKSPACES: ReadonlyMap<string, Workspace> = new Map([
  ["Create", { page: "generate", w: 0, collapsed: false }],
  ["Cut", { page: "cut", w: 0, collapsed: true }],
  ["Edit", { page: "editor", w: 0, collapsed: true, mode: "edit", scopes: false }],
  ["Color", { page: "editor", w: 0, collapsed: true, mode: "color", scopes: true }],
  ["Audio", { page: "fairlight", w: 0, collapsed: false }],
  ["Deliver", { page: "deliver", w: 0, collapsed: false }],
]);

const NAME_HINT = "Name this layout";
const BUILT_IN_HINT = "Built-in name, pick another";

/** A stored entry as a workspace, its width clamped; null when it has no page. */
function readWorkspace(v: unknown): Workspace | null {
  if (!isRecord(v) || typeof v.page !== "string") return null;
  const ws: Workspace = {
    page: v.page,
    w: typeof v.w === "number" ? clampWidth(v.w) : 0,
    collapsed: v.collapsed === true,
  };
  if (v.mode === "edit" || v.mode === "color") ws.mode = v.mode;
  if (typeof v.scopes === "boolean") ws.scopes = v.scopes;
  return ws;
}

/** The saved workspaces by name; anything stored that is not an object reads as none. */
export function savedWorkspaces(): Map<string, Workspace> {
  const stored = readJson(STORAGE_KEYS.savedWorkspaces, isRecord, () => ({}));
  const saved = new Map<string, Workspace>();
  for (const [name, value] of Object.entries(stored)) {
    const ws = readWorkspace(value);
    if (ws) saved.set(name, ws);
  }
  return saved;
}

function storeSaved(saved: Map<string, Workspace>): void {
  writeJson(STORAGE_KEYS.savedWorkspaces, Object.fromEntries(saved));
}

/** The name a user typed, as it is stored. */
const workspaceName = (typed: string) => typed.trim().replace(/[<>]/g, "");

function applyWorkspace(ws: Workspace): void {
  setSidebar({ w: ws.w || 0, collapsed: ws.collapsed });
  if (!navLinks().some((a) => a.dataset.page === ws.page)) return;
  showPage(ws.page);
  if (ws.page !== "editor" || !ws.mode) return;
  chooseEditorLayout({ mode: ws.mode, scopes: ws.scopes });
}

function currentLayout(): Workspace {
  const page = shownPage();
  const side = sidebarState();
  const ws: Workspace = { page, w: side.w, collapsed: side.collapsed };
  if (page === "editor") {
    const { mode, scopes } = editorLayout();
    ws.mode = mode;
    ws.scopes = scopes;
  }
  return ws;
}

function fillList(list: HTMLSelectElement, selected: string): void {
  const options = [el("option", { value: "" }, ["Pick a workspace"])];
  for (const name of BUILT_IN_WORKSPACES.keys()) options.push(el("option", { value: `b:${name}` }, [name]));
  for (const name of savedWorkspaces().keys()) options.push(el("option", { value: `s:${name}` }, [`${name} (saved)`]));
  list.replaceChildren(...options);
  list.value = selected;
}

function chosen(value: string): Workspace | undefined {
  if (value.startsWith("b:")) return BUILT_IN_WORKSPACES.get(value.slice(2));
  if (value.startsWith("s:")) return savedWorkspaces().get(value.slice(2));
  return undefined;
}

export function wireWorkspaces(): void {
  const list = el("select", { id: "ws-sel", "aria-label": "Workspace" });
  const name = el("input", {
    id: "ws-name",
    type: "text",
    maxlength: 24,
    placeholder: NAME_HINT,
    "aria-label": "Workspace name",
    spellcheck: "false",
  });
  const save = el("button", { id: "ws-save", type: "button" }, ["Save"]);
  const remove = el("button", { id: "ws-del", type: "button", title: "Delete the selected saved workspace" }, [
    "Delete",
  ]);
  need("nav").after(
    el("div", { class: "ws-box" }, [
      el("label", { class: "ws-label", for: "ws-sel" }, ["Workspace"]),
      list,
      el("div", { class: "ws-row" }, [name, save, remove]),
    ]),
  );
  fillList(list, "");

  list.addEventListener("change", () => {
    const ws = chosen(list.value);
    if (ws) applyWorkspace(ws);
  });
  const saveLayout = () => {
    const typed = workspaceName(name.value);
    if (typed === "") {
      name.focus();
      return;
    }
    if (BUILT_IN_WORKSPACES.has(typed)) {
      name.value = "";
      name.placeholder = BUILT_IN_HINT;
      return;
    }
    const saved = savedWorkspaces();
    saved.set(typed, currentLayout());
    storeSaved(saved);
    name.value = "";
    name.placeholder = NAME_HINT;
    fillList(list, `s:${typed}`);
  };
  save.addEventListener("click", saveLayout);
  name.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    saveLayout();
  });
  remove.addEventListener("click", () => {
    if (!list.value.startsWith("s:")) return;
    const saved = savedWorkspaces();
    saved.delete(list.value.slice(2));
    storeSaved(saved);
    fillList(list, "");
  });
}
