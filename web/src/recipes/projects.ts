// The project under which renders are filed ("projects/<folder>"), and the projects the output folder holds.
import type { LibraryEntry } from "../core/library_listing";
import { readText, STORAGE_KEYS, writeText } from "../core/storage";
import { safeFolderName } from "../presets/safe_folder_name";

const PROJECT_FOLDER = /^projects\/([^/]+)/;

export function storedProject(): string {
  return readText(STORAGE_KEYS.project) ?? "";
}

export function storeProject(text: string): void {
  writeText(STORAGE_KEYS.project, text.trim());
}

let chosen = "";

/** The project the Generate page's field holds, trimmed: Storyboard files its shots under it too. */
export function chosenProject(): string {
  return chosen;
}

/** The Generate page tells each new text of its field. */
export function setChosenProject(text: string): void {
  chosen = text.trim();
}

/** The distinct project folders of the listing and that of the current project, by character code. */
export function projectFolders(entries: readonly LibraryEntry[], current: string): string[] {
  const names = new Set<string>();
  for (const e of entries) {
    const m = PROJECT_FOLDER.exec(e.subfolder);
    if (m) names.add(m[1]!);
  }
  const own = safeFolderName(current);
  if (own !== "") names.add(own);
  return [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** "Big_Day" is offered as "Big Day". */
export const projectLabel = (folder: string) => folder.replaceAll("_", " ");
