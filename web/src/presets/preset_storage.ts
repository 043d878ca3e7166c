// The stored interface settings this folder reads ("zorv." keys), behind a store the page injects.

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function browserStore(): KeyValueStore | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

let store: KeyValueStore | null = browserStore();

export function usePresetStorage(next: KeyValueStore | null): void {
  store = next;
}

/** A stored text, or null when nothing is stored or storage cannot be read. */
export function readStored(key: string): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Storage write failures are ignored: settings are a convenience. */
export function writeStored(key: string, value: string): void {
  try {
    store?.setItem(key, value);
  } catch {
    // full or blocked storage: the change lives for this page only
  }
}
