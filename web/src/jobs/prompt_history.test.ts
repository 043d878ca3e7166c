import { beforeEach, describe, expect, it } from "vitest";
import { STORAGE_KEYS, useStorage } from "../core/storage";
import {
  addPromptHistory,
  historyDisplayOrder,
  loadPromptHistory,
  removePrompt,
  toggleFavourite,
} from "./prompt_history";

const memory = new Map<string, string>();
beforeEach(() => {
  memory.clear();
  useStorage({ getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => void memory.set(k, v) });
});

describe("prompt history", () => {
  it("puts a prompt first, keeps its star when it comes again, and ignores an empty one", () => {
    addPromptHistory("a");
    addPromptHistory("b");
    toggleFavourite("a");
    addPromptHistory("a");
    addPromptHistory("");
    expect(loadPromptHistory()).toEqual([
      { text: "a", fav: true },
      { text: "b", fav: false },
    ]);
  });

  it("keeps the newest 60, starred or not", () => {
    for (let i = 0; i < 60; i++) addPromptHistory(`p${i}`);
    toggleFavourite("p0");
    addPromptHistory("new");
    const list = loadPromptHistory();
    expect(list).toHaveLength(60);
    expect(list[0]?.text).toBe("new");
    expect(list.some((e) => e.text === "p0")).toBe(false);
  });

  it("shows starred entries first, removes by text, and reads a broken value as empty", () => {
    ["a", "b", "c"].forEach(addPromptHistory);
    toggleFavourite("a");
    expect(historyDisplayOrder(loadPromptHistory()).map((e) => e.text)).toEqual(["a", "c", "b"]);
    removePrompt("c");
    expect(loadPromptHistory().map((e) => e.text)).toEqual(["b", "a"]);
    memory.set(STORAGE_KEYS.promptHistory, "{not json");
    expect(loadPromptHistory()).toEqual([]);
    memory.set(STORAGE_KEYS.promptHistory, JSON.stringify([{ text: 1 }]));
    expect(loadPromptHistory()).toEqual([]);
  });
});
