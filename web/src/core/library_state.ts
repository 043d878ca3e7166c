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
  replace(next);
  return true;
}

/** Drops one entry (a deleted file) without asking the program again. */
export function forgetEntry(entry: LibraryEntry): void {
  replace(entries.filter((e) => e !== entry));
}

function replace(next: LibraryEntry[]): void {
  entries = next;
  for (const listener of listeners) listener(entries);
}
