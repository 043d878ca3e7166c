// The Editor's layout (its mode and whether the scopes show), which workspaces save and restore and the
// page bar marks: the Editor writes what it shows and registers how a layout is applied, so neither the
// frame nor another page touches the Editor's elements.
export type EditorMode = "edit" | "color";

export interface EditorLayout {
  mode: EditorMode;
  scopes: boolean;
}

type Applier = (wanted: Partial<EditorLayout>) => void;

let shown: EditorLayout = { mode: "edit", scopes: false };
let applier: Applier = () => undefined;
const watchers: (() => void)[] = [];

/** What the Editor shows; edit mode without scopes until it is wired. */
export function editorLayout(): EditorLayout {
  return shown;
}

/** The Editor's own record of what it shows; the watchers follow. */
export function setEditorLayout(layout: EditorLayout): void {
  shown = layout;
  for (const watcher of watchers) watcher();
}

export function watchEditorLayout(watcher: () => void): void {
  watchers.push(watcher);
}

/** The Editor registers how it applies a layout. */
export function useEditorLayoutApplier(apply: Applier): void {
  applier = apply;
}

/** Asks the Editor for a layout; what is left out stays as it is. */
export function chooseEditorLayout(wanted: Partial<EditorLayout>): void {
  applier(wanted);
}
