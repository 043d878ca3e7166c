import { afterEach, describe, expect, it } from "vitest";
import { isStorageKey, panelFoldKey, readJson, readText, useStorage, writeText } from "./storage";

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
