// The stored interface settings this folder reads ("zorv." keys), through the page's one storage module.
import { isStorageKey, readText, useStorage, writeText, type KeyValueStore } from "../core/storage";

export type { KeyValueStore };

export function usePresetStorage(next: KeyValueStore | null): void {
  useStorage(next);
}

/** A stored text, or null when nothing is stored, storage cannot be read or the key is not declared. */
export function readStored(key: string): string | null {
  return isStorageKey(key) ? readText(key) : null;
}

/** Storage write failures are ignored: settings are a convenience. */
export function writeStored(key: string, value: string): void {
  if (isStorageKey(key)) writeText(key, value);
}
