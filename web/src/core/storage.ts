// The page's one door to local storage. Every key is declared here; a read that fails or finds a
// value of the wrong shape gives the caller's default. A write that fails is kept for the session, so
// the change works until the studio closes, and the first such failure is told.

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
  fusionKeptGraph: "zorv.fusion.graph.kept",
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
/** Values the store did not keep (null: removed), read back from here until the page closes. */
const unkept = new Map<string, string | null>();
let failed: ((why: string) => void) | null = null;
let failureTold = false;

/** Replaces the backing store (tests; null acts as storage that cannot be read). */
export function useStorage(next: KeyValueStore | null): void {
  store = next;
  unkept.clear();
  failureTold = false;
}

/** Told once, with the reason in the interface's words, when the store first fails to keep a change. */
export function onStorageFailure(listener: (why: string) => void): void {
  failed = listener;
}

function notKept(key: StorageKey, value: string | null, error: unknown): void {
  unkept.set(key, value);
  if (failureTold || !failed) return;
  failureTold = true;
  failed(
    error instanceof DOMException && error.name === "QuotaExceededError" ? "no space left" : "it cannot be written",
  );
}

/** The stored text, or null when nothing is stored or storage cannot be read. */
export function readText(key: StorageKey): string | null {
  if (unkept.has(key)) return unkept.get(key) ?? null;
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Says whether the store kept the value; one it did not is still read back until the page closes. */
export function writeText(key: StorageKey, value: string): boolean {
  try {
    if (!store) throw new Error("no storage");
    store.setItem(key, value);
    if (store.getItem(key) !== value) throw new Error("not kept");
    unkept.delete(key);
    return true;
  } catch (e) {
    notKept(key, value, e);
    return false;
  }
}

export function removeKey(key: StorageKey): void {
  try {
    store?.removeItem?.(key);
    unkept.delete(key);
  } catch (e) {
    notKept(key, null, e);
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
