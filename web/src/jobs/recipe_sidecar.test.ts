import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { builtIn, makeJob, testFile } from "./job_fixtures.test_support";
import type { Preset } from "../presets/preset_types";
import { parseRecipe, readRecipe } from "./read_recipe";
import { recipeOf, recipeText, writeRecipeSidecar } from "./recipe_sidecar";

const AT = new Date("2026-01-31T09:05:07.042Z");
const ORDER = ["app", "created", "provider", "cloudModel", "cloudDuration", "preset", "prompt", "negatives"];
const REST = ["format", "length", "film", "seed", "values", "source", "project", "elapsed"];

/** A ComfyUI preset with two negative prompts. */
const withNegatives: Preset = {
  ...builtIn("Text to Image"),
  id: "01 Image/Daylight.json",
  name: "Daylight.json",
  label: "Daylight",
  negatives: [
    { id: 7, label: "Negative", text: "blurry", widget: "text" },
    { id: 4, label: "Face negative", text: "extra fingers", widget: "text" },
  ],
};

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().on("applog", () => null);
  setHostTransport(host);
});
afterEach(() => setHostTransport(null));

describe("writing a recipe", () => {
  it("writes a standalone Generate job with every key in order and a null seed", () => {
    const job = makeJob({
      cloudModel: "ltx-2-5-fast",
      cloudDuration: 6,
      file: testFile("still.png"),
      project: "  Big Day ",
      elapsed: 75,
      seedUsed: 99,
    });
    job.overrides.values = { "3:steps": 12 };
    const text = recipeText(job, AT);
    expect(Object.keys(JSON.parse(text))).toEqual([...ORDER, ...REST]);
    expect(text.split("\n")[1]).toBe('  "app": "Tolvane 2.0.0-alpha.3",');
    expect(JSON.parse(text)).toMatchObject({
      created: "2026-01-31T09:05:07.042Z",
      provider: "native",
      preset: { id: "native:Text to Image", label: "Text to Image", file: "native:Text to Image" },
      negatives: {},
      seed: null,
      values: { "3:steps": 12 },
      source: "still.png",
      project: "Big Day",
      elapsed: 75,
    });
  });

  it("leaves out the source and cloud keys of a job without them, keeps the seed and null elapsed", () => {
    const job = makeJob({ preset: withNegatives, seedUsed: 0 });
    delete job.provider;
    job.overrides.negatives = { "4": "six fingers" };
    const recipe = JSON.parse(recipeText(job, AT));
    expect(Object.keys(recipe)).toEqual([...ORDER.filter((k) => !k.startsWith("cloud") && k !== "provider"), ...REST]);
    expect(Object.keys(recipe.negatives)).toEqual(["Negative", "Face negative"]);
    expect(recipe).toMatchObject({
      negatives: { Negative: "blurry", "Face negative": "six fingers" },
      seed: 0,
      source: null,
      elapsed: null,
    });
  });

  it("logs a failed write and goes on", async () => {
    host.on("write_sidecar", () => Promise.reject("Not inside the output folder"));
    await writeRecipeSidecar(makeJob(), "/elsewhere/a.png");
    expect(host.calls.at(-1)).toEqual({ name: "applog", args: { line: "sidecar Not inside the output folder" } });
  });
});

describe("reading a recipe back", () => {
  const comfyJob = () =>
    makeJob({ provider: "local", preset: withNegatives, seedUsed: 5, elapsed: 3, project: "Trip" });
  const written = () => JSON.parse(recipeText(comfyJob(), AT));

  it("reads what was written", () => {
    const job = comfyJob();
    expect(parseRecipe(recipeText(job, AT))).toEqual(recipeOf(job, AT));
  });

  it.each([
    ["not JSON", "{app"],
    ["a list", "[]"],
    ["null", "null"],
    ["no preset", { ...written(), preset: undefined }],
    ["a preset without a label", { ...written(), preset: { id: "x" } }],
    ["no prompt", { ...written(), prompt: undefined }],
    ["a number as format", { ...written(), format: 16 }],
    ["no length", { ...written(), length: undefined }],
  ])("gives none for %s", (_, spoiled) => {
    expect(parseRecipe(typeof spoiled === "string" ? spoiled : JSON.stringify(spoiled))).toBeNull();
  });

  it.each([
    ["a text seed", { seed: "5" }, { seed: null }],
    ["a fractional seed", { seed: 1.5 }, { seed: null }],
    ["a negative seed", { seed: -1 }, { seed: null }],
    ["a huge seed", { seed: 2 ** 60 }, { seed: null }],
    ["a text elapsed time", { elapsed: "75" }, { elapsed: null }],
    ["a negative elapsed time", { elapsed: -3 }, { elapsed: null }],
    ["a fractional elapsed time", { elapsed: 74.6 }, { elapsed: 75 }],
    ["values as a list", { values: [1, 2] }, { values: {} }],
    [
      "values that no control takes",
      { values: { "3:steps": 12, "3:cfg": { x: 1 }, "3:name": "euler", "4:on": true, "5:n": null } },
      { values: { "3:steps": 12, "3:name": "euler", "4:on": true } },
    ],
    ["negatives with a number", { negatives: { Negative: 3, Other: "ok" } }, { negatives: { Other: "ok" } }],
    ["negatives as text", { negatives: "blurry" }, { negatives: {} }],
    ["a number as source", { source: 4 }, { source: null }],
    ["an unknown provider", { provider: "gpu" }, { provider: undefined }],
    ["a text cloud duration", { cloudDuration: "6" }, { cloudDuration: undefined }],
    ["a film look as a list", { film: ["Cinema / Kodak"] }, { film: "" }],
    ["a project as a number", { project: 7 }, { project: "" }],
  ])("takes %s as missing", (_, spoiled, read) => {
    const recipe = parseRecipe(JSON.stringify({ ...written(), ...spoiled })) as unknown as Record<string, unknown>;
    expect(Object.fromEntries(Object.keys(read).map((k) => [k, recipe[k]]))).toEqual(read);
  });

  it("keeps a __proto__ key as a plain negative", () => {
    const recipe = parseRecipe(
      '{"preset":{"label":"A"},"prompt":"","format":"","length":"","negatives":{"__proto__":"x"}}',
    );
    expect(Object.hasOwn(recipe!.negatives, "__proto__")).toBe(true);
    expect(Object.getPrototypeOf(recipe!.negatives)).toBe(Object.prototype);
  });

  it("gives none when the program has no sidecar, and the program's reason when it could not read one", async () => {
    host.on("read_sidecar", () => null);
    expect(await readRecipe("/o/a.png")).toBeNull();
    host.on("read_sidecar", () => Promise.reject(new Error("a.png.zorv.json is too large")));
    await expect(readRecipe("/o/a.png")).rejects.toThrow("a.png.zorv.json is too large");
    host.on("read_sidecar", ({ path }) => (path === "/o/a.png" ? JSON.stringify(written()) : null));
    expect((await readRecipe("/o/a.png"))?.seed).toBe(5);
  });
});
