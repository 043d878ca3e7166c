import { afterEach, describe, expect, it } from "vitest";
import {
  isStorageKey,
  onStorageFailure,
  panelFoldKey,
  readJson,
  readText,
  removeKey,
  useStorage,
  writeText,
  type KeyValueStore,
} from "./storage";

const isSide = (v: unknown): v is { w: number } =>
  typeof v === "object" && v !== null && typeof (v as { w?: unknown }).w === "number";

afterEach(() => useStorage(null));

describe("guarded storage", () => {
  it.each([
    ["a value of the right shape", '{"w":200,"collapsed":true}', { w: 200, collapsed: true }],
    ["another shape", '{"w":"wide"}', { w: 0 }],
    ["a JSON null", "null", { w: 0 }],
    ["text that is not JSON", "{w:", { w: 0 }],
    ["nothing", null, { w: 0 }],
  ])("reads %s", (_name, stored, expected) => {
    useStorage({ getItem: () => stored, setItem: () => undefined });
    expect(readJson("zorv.ws.side", isSide, () => ({ w: 0 }))).toEqual(expected);
  });

  it("gives the default when storage throws and drops writes that throw", () => {
    useStorage({
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
    });
    expect(readText("zorv.comfy")).toBeNull();
    expect(() => writeText(panelFoldKey(0), "1")).not.toThrow();
    useStorage(null);
    expect(readText("zorv.comfy")).toBeNull();
  });

  const quota = () => {
    throw new DOMException("full", "QuotaExceededError");
  };
  it.each<[string, KeyValueStore | null, string]>([
    ["throws when full", { getItem: () => "Pro", setItem: quota, removeItem: quota }, "no space left"],
    ["takes writes and keeps none", { getItem: () => null, setItem: () => undefined }, "it cannot be written"],
    ["cannot be reached", null, "it cannot be written"],
  ])("keeps a change for the session when storage %s, and says so once", (_name, backing, why) => {
    useStorage(backing);
    const told: string[] = [];
    onStorageFailure((reason) => told.push(reason));
    writeText("zorv.layout", "simple");
    writeText("zorv.tol.prompts", "[]");
    expect(readText("zorv.layout")).toBe("simple");
    removeKey("zorv.layout");
    expect(readText("zorv.tol.prompts")).toBe("[]");
    expect(told).toEqual([why]);
  });

  it("reads what the store holds once a write goes through again", () => {
    const kept = new Map<string, string>();
    let full = true;
    useStorage({
      getItem: (k) => kept.get(k) ?? null,
      setItem: (k, v) => {
        if (full) quota();
        kept.set(k, v);
      },
    });
    writeText("zorv.layout", "simple");
    full = false;
    writeText("zorv.layout", "pro");
    kept.set("zorv.layout", "changed on disk");
    expect(readText("zorv.layout")).toBe("changed on disk");
  });

  it.each([
    ["zorv.comfy", true],
    ["zorv.tol.fold.3", true],
    ["zorv.tol.ov.01 Image/a.json", true],
    ["zorv-editor-autosave", true],
    ["zorv.tol.fold.", false],
    ["zorv.unknown", false],
  ])("knows whether %s is declared", (key, declared) => {
    expect(isStorageKey(key)).toBe(declared);
  });
});
