// The files the audio page offers as sources: its own results since the program started (the
// library listing has no audio files), then the listing's top-level audio and video files.
import { hasExtension, type LibraryEntry } from "../../core/library_listing";
import type { Choice } from "../../ui/choices";

export const AUDIO_OR_VIDEO = ["wav", "mp3", "flac", "ogg", "m4a", "aac", "mp4", "mov", "mkv", "webm"];

export const NO_FILES = "No audio or video in the output folder";
export const NO_LISTING = "Open in the app to list files";

/** `listing` is undefined when the library could not be listed. */
export function sourceChoices(ownResults: readonly string[], listing: readonly LibraryEntry[] | undefined): Choice[] {
  const names = [...ownResults, ...(listing ?? []).filter((e) => e.subfolder === "").map((e) => e.name)].filter(
    (name, i, all) => hasExtension(name, AUDIO_OR_VIDEO) && all.indexOf(name) === i,
  );
  if (names.length > 0) return names.map((name) => ({ label: name, value: name }));
  return [{ label: listing ? NO_FILES : NO_LISTING, value: "" }];
}
