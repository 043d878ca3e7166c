// The Library listing held in memory: the last answer of the program, replaced whole at each refresh.
// Everything that lists renders (the Library grid, the recent strip, the project lists) reads it here.
import { errorText } from "./error_text";
import { LISTING_LIMIT, listLibrary, type LibraryEntry } from "./library_listing";

type Listener = (entries: readonly LibraryEntry[]) => void;

let entries: LibraryEntry[] = [];
let cut = false;
let failure = "";
let asked = 0;
let applied = 0;
// Files deleted since, each with the number of the last listing asked before its delete finished.
const deletedAt = new Map<string, number>();
const fileKey = (entry: LibraryEntry) => `${entry.subfolder}\0${entry.name}`;
const listeners: Listener[] = [];

export function libraryEntries(): readonly LibraryEntry[] {
  return entries;
}

/** Whether the last answer stopped at the limit, so older files may be left out of it. */
export function onlyNewestListed(): boolean {
  return cut;
}

/** Why the last listing failed (the program's sentence), or "" when it answered. */
export function listingFailure(): string {
  return failure;
}

/** Called after every refresh that changed the list, with the new list. */
export function onLibraryRefreshed(listener: Listener): void {
  listeners.push(listener);
}

/**
 * Fetches the listing again; a failed call gives an empty list and keeps its reason. An answer that arrives after a newer
 * one has been applied is dropped, and answers false so its caller does not redraw from it.
 */
export async function reloadLibrary(): Promise<boolean> {
  const mine = ++asked;
  let next: LibraryEntry[];
  let why = "";
  try {
    const answer = await listLibrary();
    next = Array.isArray(answer) ? answer : [];
  } catch (e) {
    next = [];
    why = errorText(e);
  }
  if (mine < applied) return false;
  applied = mine;
  failure = why;
  cut = next.length >= LISTING_LIMIT;
  // A listing asked before a delete finished may have been read while the file was still there.
  replace(next.filter((e) => (deletedAt.get(fileKey(e)) ?? 0) < mine));
  for (const [key, at] of deletedAt) if (at < mine) deletedAt.delete(key);
  return true;
}

/**
 * Drops the entry of a deleted file without asking the program again, also from the listings asked before
 * that answer later; answers whether the list held it (a listing read meanwhile may have left it out already).
 */
export function forgetEntry(entry: LibraryEntry): boolean {
  const key = fileKey(entry);
  deletedAt.set(key, asked);
  const next = entries.filter((e) => fileKey(e) !== key);
  if (next.length === entries.length) return false;
  replace(next);
  return true;
}

function replace(next: LibraryEntry[]): void {
  entries = next;
  for (const listener of listeners) listener(entries);
}
