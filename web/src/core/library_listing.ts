// The program's listing of the engine output folder, newest first, as the pages read it.
import { invoke, type LibraryEntry } from "../host/bridge";

export type { LibraryEntry } from "../host/bridge";

/** The program answers at most this many files, the newest. */
export const LISTING_LIMIT = 200;

export function listLibrary(): Promise<LibraryEntry[]> {
  return invoke("library");
}

/** The audio and video files the audio tools read; the Library's listing carries no audio. */
export function listSoundFiles(): Promise<LibraryEntry[]> {
  return invoke("sound_files");
}

/** The entry's path relative to the output folder. */
export function entryPath(entry: LibraryEntry): string {
  return entry.subfolder ? `${entry.subfolder}/${entry.name}` : entry.name;
}

/** Whether a name ends in one of the extensions (without dots), in any letter case. */
export function hasExtension(name: string, extensions: readonly string[]): boolean {
  const dot = name.lastIndexOf(".");
  return dot >= 0 && extensions.includes(name.slice(dot + 1).toLowerCase());
}
