// Which renders the grid shows for a search text and a project, and what the cards and count line say.
import type { LibraryEntry } from "../../core/library_listing";
import { shownName } from "../../core/path_name";
import { searchFolded } from "../../core/search_fold";

export interface LibraryFilter {
  /** Trimmed, as typed; matched in the studio's search folding (case, accents' composition, Turkish i, digits). */
  search: string;
  /** A project folder name under "projects/", or "" for every render. */
  project: string;
}

export function passesFilter(entry: LibraryEntry, filter: LibraryFilter): boolean {
  const needle = searchFolded(filter.search);
  if (needle && !searchFolded(shownName(`${entry.name} ${entry.subfolder}`)).includes(needle)) return false;
  if (!filter.project) return true;
  const folder = `projects/${filter.project}`;
  return entry.subfolder === folder || entry.subfolder.startsWith(`${folder}/`);
}

/**
 * The count line. A listing cut at its limit says its renders are the newest, so a search that finds
 * nothing in it does not read as a file missing from the folder.
 */
export function countText(count: number, search: string, newestOf: number | null): string {
  if (newestOf === null) return search ? `${count} renders matching "${search}"` : `${count} renders`;
  if (!search) return `${count} newest renders`;
  return count > 0 ? `${count} renders matching "${search}"` : `no match among the ${newestOf} newest for "${search}"`;
}

/** The card's caption: the name without a video extension, and the last folder of its subfolder. */
export function captionOf(entry: LibraryEntry): { title: string; folder: string } {
  return {
    title: shownName(entry.name.replace(/\.(mp4|webm|mov|m4v)$/i, "")),
    folder: shownName(entry.subfolder.split("/").pop() ?? ""),
  };
}
