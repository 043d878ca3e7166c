// The prompts the user queued, newest first, with their stars.
import { readJson, STORAGE_KEYS, writeJson } from "../core/storage";

export interface PromptHistoryEntry {
  text: string;
  fav: boolean;
}

const LIMIT = 60;

const isEntryList = (v: unknown): v is PromptHistoryEntry[] =>
  Array.isArray(v) &&
  v.every(
    (e) =>
      typeof e === "object" &&
      e !== null &&
      typeof (e as PromptHistoryEntry).text === "string" &&
      typeof (e as PromptHistoryEntry).fav === "boolean",
  );

export function loadPromptHistory(): PromptHistoryEntry[] {
  return readJson(STORAGE_KEYS.promptHistory, isEntryList, () => []);
}

export function savePromptHistory(list: readonly PromptHistoryEntry[]): void {
  writeJson(STORAGE_KEYS.promptHistory, list.slice(0, LIMIT));
}

export function addPromptHistory(text: string): void {
  if (text === "") return;
  const list = loadPromptHistory();
  const old = list.findIndex((e) => e.text === text);
  const fav = list[old]?.fav ?? false;
  if (old >= 0) list.splice(old, 1);
  savePromptHistory([{ text, fav }, ...list]);
}

export function toggleFavourite(text: string): void {
  const list = loadPromptHistory();
  const entry = list.find((e) => e.text === text);
  if (!entry) return;
  entry.fav = !entry.fav;
  savePromptHistory(list);
}

export function removePrompt(text: string): void {
  savePromptHistory(loadPromptHistory().filter((e) => e.text !== text));
}

/** Starred entries first, each group in stored order. */
export function historyDisplayOrder(list: readonly PromptHistoryEntry[]): PromptHistoryEntry[] {
  return [...list.filter((e) => e.fav), ...list.filter((e) => !e.fav)];
}
