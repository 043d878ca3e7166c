// The project field of the Generate page, and the two lists of known projects (its suggestions and the
// Library's filter), rebuilt from every new listing.
import type { LibraryEntry } from "../../core/library_listing";
import { projectFolders, projectLabel, setChosenProject, storedProject, storeProject } from "../../recipes/projects";
import { el, find, need } from "../../ui/el";

const field = () => need<HTMLInputElement>("project");

export function currentProject(): string {
  return field().value.trim();
}

/** Start-up: the field shows the stored project. */
export function restoreProject(): void {
  field().value = storedProject();
  setChosenProject(field().value);
}

/** Recreate puts a render's project back without storing it. */
export function showProject(text: string): void {
  field().value = text;
  setChosenProject(text);
}

export function refreshProjectLists(entries: readonly LibraryEntry[]): void {
  const names = projectFolders(entries, currentProject());
  need("project-list").replaceChildren(...names.map((n) => el("option", { value: n })));
  const filter = find<HTMLSelectElement>("lib-project");
  if (!filter) return;
  const chosen = filter.value;
  filter.replaceChildren(
    el("option", { value: "" }, ["All projects"]),
    ...names.map((n) => el("option", { value: n }, [projectLabel(n)])),
  );
  filter.value = names.includes(chosen) ? chosen : "";
  // A choice whose folder is gone falls back to every project; the grid follows the filter it shows.
  if (filter.value !== chosen) filter.dispatchEvent(new Event("change"));
}

export function wireProjectField(): void {
  field().addEventListener("input", () => {
    storeProject(field().value);
    setChosenProject(field().value);
  });
}
