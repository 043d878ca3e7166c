// The page's one door to local storage. Every key is declared here; a read that fails or finds a
// value of the wrong shape gives the caller's default, and a write that fails is dropped.

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem?(key: string): void;
}

export const STORAGE_KEYS = {
  comfyMode: "zorv.comfy",
  engineProfile: "zorv.tol.engineProfile",
  interfaceLevel: "zorv.layout",
  sidebar: "zorv.ws.side",
  savedWorkspaces: "zorv.ws.saved",
  promptHistory: "zorv.tol.prompts",
  project: "zorv.tol.project",
  looks: "zorv.tol.looks",
  fusionGraph: "zorv.fusion.graph",
  serviceDomain: "zorv.domain",
  account: "zorv.account",
  editorAutosave: "zorv-editor-autosave",
} as const;

/** Families of keys that end in an index or an id. */
export const STORAGE_KEY_PREFIXES = {
  panelFold: "zorv.tol.fold.",
  presetOverrides: "zorv.tol.ov.",
} as const;

type FixedKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];
type PrefixedKey = `${(typeof STORAGE_KEY_PREFIXES)[keyof typeof STORAGE_KEY_PREFIXES]}${string}`;
export type StorageKey = FixedKey | PrefixedKey;

const FIXED: ReadonlySet<string> = new Set(Object.values(STORAGE_KEYS));
const PREFIXES: readonly string[] = Object.values(STORAGE_KEY_PREFIXES);

export function isStorageKey(key: string): key is StorageKey {
  return FIXED.has(key) || PREFIXES.some((p) => key.startsWith(p) && key.length > p.length);
}

export const panelFoldKey = (index: number): StorageKey => `${STORAGE_KEY_PREFIXES.panelFold}${index}`;
export const presetOverridesKey = (id: string): StorageKey => `${STORAGE_KEY_PREFIXES.presetOverrides}${id}`;

function browserStore(): KeyValueStore | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

let store: KeyValueStore | null = browserStore();

/** Replaces the backing store (tests; null acts as storage that cannot be read). */
export function useStorage(next: KeyValueStore | null): void {
  store = next;
}

/** The stored text, or null when nothing is stored or storage cannot be read. */
export function readText(key: StorageKey): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(key: StorageKey, value: string): void {
  try {
    store?.setItem(key, value);
  } catch {
    // full or blocked storage: the change lives for this page only
  }
}

export function removeKey(key: StorageKey): void {
  try {
    store?.removeItem?.(key);
  } catch {
    // blocked storage: nothing was kept either
  }
}

/** A stored JSON value that passes `check`, else `fallback()` (missing, unparsable or of another shape). */
export function readJson<T>(key: StorageKey, check: (v: unknown) => v is T, fallback: () => T): T {
  const text = readText(key);
  if (text === null) return fallback();
  try {
    const value: unknown = JSON.parse(text);
    return check(value) ? value : fallback();
  } catch {
    return fallback();
  }
}

export function writeJson(key: StorageKey, value: unknown): void {
  writeText(key, JSON.stringify(value));
}
