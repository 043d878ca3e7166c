import { beforeEach, describe, expect, it } from "vitest";
import { usePresetStorage } from "./preset_storage";
import { defaultOverrides, presetOverrides, replacePresetOverrides, savePresetOverrides } from "./preset_overrides";

const stored = new Map<string, string>();
let n = 0;
/** Each test reads a preset id of its own: the cache lives as long as the page. */
const fresh = () => ({ id: `p${++n}` });

beforeEach(() => {
  stored.clear();
  usePresetStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
});

describe("preset overrides", () => {
  it.each([
    ["nothing stored", undefined],
    ["null", "null"],
    ["not JSON", "{seed"],
    ["an array", "[]"],
    ["an unknown seed mode", '{"seedMode":"locked","seed":1,"values":{},"negatives":{}}'],
    ["a text seed", '{"seedMode":"fixed","seed":"7","values":{},"negatives":{}}'],
    ["a fractional seed", '{"seedMode":"fixed","seed":7.5,"values":{},"negatives":{}}'],
    ["values as a list", '{"seedMode":"fixed","seed":7,"values":[],"negatives":{}}'],
    ["a non-text negative", '{"seedMode":"fixed","seed":7,"values":{},"negatives":{"6":5}}'],
    ["a missing field", '{"seedMode":"fixed","seed":7,"values":{}}'],
  ])("%s gives the defaults", (_, text) => {
    const preset = fresh();
    if (text !== undefined) stored.set(`zorv.tol.ov.${preset.id}`, text);
    expect(presetOverrides(preset)).toEqual({ seedMode: "random", seed: 42, values: {}, negatives: {} });
  });

  it("reads a well-formed record once and shares it with every reader", () => {
    const preset = fresh();
    const key = `zorv.tol.ov.${preset.id}`;
    stored.set(key, '{"seedMode":"fixed","seed":7,"values":{"3:steps":30},"negatives":{"6":"blur"}}');
    const ov = presetOverrides(preset);
    expect(ov).toEqual({ seedMode: "fixed", seed: 7, values: { "3:steps": 30 }, negatives: { "6": "blur" } });
    ov.seed = 8;
    stored.set(key, "null");
    expect(presetOverrides(preset).seed).toBe(8);
    savePresetOverrides(preset);
    expect(JSON.parse(stored.get(key)!).seed).toBe(8);
  });

  it("a reset puts a fresh record in place and stores it; write failures are ignored", () => {
    const preset = fresh();
    presetOverrides(preset).seed = 1;
    replacePresetOverrides(preset, defaultOverrides());
    expect(presetOverrides(preset).seed).toBe(42);
    expect(stored.get(`zorv.tol.ov.${preset.id}`)).toBe('{"seedMode":"random","seed":42,"values":{},"negatives":{}}');
    usePresetStorage({
      getItem: () => null,
      setItem: () => {
        throw new Error("quota");
      },
    });
    expect(() => savePresetOverrides(preset)).not.toThrow();
  });
});
