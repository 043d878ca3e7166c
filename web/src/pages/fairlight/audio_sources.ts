// The files the audio page offers as sources: the audio and video files at the top of the output
// folder, newest first as the program lists them.
import type { LibraryEntry } from "../../core/library_listing";
import { shownName } from "../../core/path_name";
import type { Choice } from "../../ui/choices";

export const NO_FILES = "No audio or video in the output folder";
export const NO_LISTING = "Open in the app to list files";

/** `listing` is the program's sound listing, or undefined when it could not be listed. */
export function sourceChoices(listing: readonly LibraryEntry[] | undefined): Choice[] {
  if (!listing) return [{ label: NO_LISTING, value: "" }];
  const names = listing.filter((e) => e.subfolder === "").map((e) => e.name);
  if (names.length > 0) return names.map((name) => ({ label: shownName(name), value: name }));
  return [{ label: NO_FILES, value: "" }];
}
