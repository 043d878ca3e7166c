// The editor's autosave in the page's storage. Restoring checks the text like a project file and
// probes every asset again: the program lets the page load a media file only once it has been
// probed in this run, and a file that has gone is reported instead of failing later.
import { errorText } from "../core/error_text";
import { invoke } from "../host/bridge";
import type { EditorProject } from "./project";
import { readProject, serializeProject } from "./project_file";

export const AUTOSAVE_KEY = "zorv-editor-autosave";

/** The part of the page's local storage the autosave needs. */
export interface AutosaveStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Asks the program about a media file; rejects when the file cannot be read. */
export type MediaProbe = (path: string) => Promise<unknown>;

export const probeWithProgram: MediaProbe = (path) => invoke("editor_probe", { path });

export type AutosaveRestore =
  | { kind: "none" }
  | { kind: "refused"; reason: string }
  | { kind: "restored"; project: EditorProject; repairs: string[]; missing: string[] };

export function writeAutosave(storage: AutosaveStorage, project: EditorProject): void {
  try {
    storage.setItem(AUTOSAVE_KEY, serializeProject(project));
  } catch {
    // A full or refused storage costs only the autosave; the edit itself stands.
  }
}

export async function restoreAutosave(
  storage: AutosaveStorage,
  probe: MediaProbe = probeWithProgram,
): Promise<AutosaveRestore> {
  let text: string | null;
  try {
    text = storage.getItem(AUTOSAVE_KEY);
  } catch {
    return { kind: "none" };
  }
  if (!text) return { kind: "none" };
  let read: ReturnType<typeof readProject>;
  try {
    read = readProject(text);
  } catch (e) {
    return { kind: "refused", reason: errorText(e) };
  }
  return {
    kind: "restored",
    project: read.project,
    repairs: read.repairs,
    missing: await missingMedia(read.project, probe),
  };
}

/** Probes every asset one after another; answers the names of those that cannot be read. */
export async function missingMedia(project: EditorProject, probe: MediaProbe = probeWithProgram): Promise<string[]> {
  const missing: string[] = [];
  for (const asset of project.assets) {
    try {
      await probe(asset.path);
    } catch {
      missing.push(asset.name);
    }
  }
  return missing;
}
