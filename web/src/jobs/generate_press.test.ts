import { beforeEach, describe, expect, it } from "vitest";
import type { Preset } from "../presets/preset_types";
import { builtIn, testFile } from "./job_fixtures.test_support";
import { pressJobs, pressRefusal, type PressControls } from "./generate_press";
import { setIncompleteModels } from "./model_scan";
import type { JobFile } from "./render_job";

function controls(over: Partial<PressControls> = {}): PressControls {
  return {
    preset: builtIn("Text to Image"),
    source: "native",
    prompt: "a lighthouse",
    format: "16:9",
    length: "Default",
    film: "Cinema / Kodak 2383",
    overrides: { seedMode: "random", seed: 42, values: {}, negatives: {} },
    native: { model: "flux3-klein", quality: "fast", frames: 49, enhance: true },
    cloudVideo: { model: "ltx-2-5-pro", seconds: 8 },
    sourceFile: null,
    extras: new Map(),
    stills: [],
    batch: 1,
    batchAll: false,
    quickPresets: [],
    project: "",
    ...over,
  };
}

/** A preset with two image inputs, the second untitled, and one titled video input after the first. */
function multiInput(): Preset {
  const base = builtIn("Image to Image");
  const first = { id: 1, type: "LoadImage" };
  return {
    ...base,
    raw: { nodes: [{ widgets_values: ["flux-dev.safetensors"] }] },
    fields: {
      ...base.fields,
      image: first,
      images: [first, { id: 2, type: "LoadImage" }, { id: 3, type: "LoadImage", title: "Style" }],
    },
  };
}

const big = (mib: number, type = "image/png"): JobFile => testFile("big.png", type, mib * 1024 * 1024 + 1);

beforeEach(() => setIncompleteModels([]));

describe("pressRefusal", () => {
  it.each([
    [
      "cloud outside Text to Image",
      { source: "cloud", preset: builtIn("Text to Video") },
      "Cloud generation currently supports Text to Image. Choose that mode first.",
    ],
    ["LTX on an image preset", { source: "ltx" }, "LTX cloud supports Text to Video and Image to Video."],
    [
      "LTX with a large source",
      { source: "ltx", preset: builtIn("Image to Video"), sourceFile: big(20) },
      "Cloud video source must be a PNG, JPEG or WebP image under 20 MB.",
    ],
    [
      "LTX with a GIF source",
      { source: "ltx", preset: builtIn("Image to Video"), sourceFile: testFile("a.gif", "image/gif") },
      "Cloud video source must be a PNG, JPEG or WebP image under 20 MB.",
    ],
    ["an image preset without a source", { preset: builtIn("Image to Video") }, "Drop an image first."],
    [
      "a cloud job with a source over 400 MB",
      { source: "cloud", preset: { ...builtIn("Text to Image") }, sourceFile: big(400) },
      "That file is over 400 MB. Trim or re-encode it first (the engine uses the first seconds only).",
    ],
    [
      "missing further inputs on the ComfyUI engine",
      { source: "local", preset: multiInput(), sourceFile: testFile("a.png") },
      "Add the other inputs: input, Style",
    ],
    [
      "one missing further input",
      {
        source: "local",
        preset: multiInput(),
        sourceFile: testFile("a.png"),
        extras: new Map([["2", testFile("b.png")]]),
      },
      "Add the other input: Style",
    ],
    [
      "missing further inputs elsewhere",
      { source: "native", preset: multiInput(), sourceFile: testFile("a.png") },
      null,
    ],
    ["nothing wrong", {}, null],
  ])("%s", (_, over, message) => expect(pressRefusal(controls(over as Partial<PressControls>))).toBe(message));

  it("names each incomplete model file the preset loads, only for the ComfyUI engine", () => {
    const GIB = 1024 ** 3;
    setIncompleteModels([
      {
        name: "flux-dev.safetensors",
        rel: "diffusion_models/flux-dev.safetensors",
        size: 3.2 * GIB,
        expected: 11.9 * GIB,
      },
      { name: "other.safetensors", rel: "other.safetensors", size: 1, expected: 2 },
    ]);
    const c = controls({ source: "local", preset: multiInput(), sourceFile: testFile("a.png") });
    expect(pressRefusal(c)).toBe(
      "This preset loads a model that is not fully downloaded:\ndiffusion_models/flux-dev.safetensors (3.2 of 11.9 GB)\nFinish the download (or pick another preset) and try again.",
    );
    expect(pressRefusal({ ...c, source: "native" })).toBeNull();
  });
});

describe("pressJobs", () => {
  it.each([
    [3, "fixed", [42, 43, 44]],
    [3, "random", [42, 42, 42]],
    [1, "fixed", [42]],
  ] as const)("a batch of %s with a %s seed", (batch, seedMode, seeds) => {
    const jobs = pressJobs(controls({ batch, overrides: { seedMode, seed: 42, values: {}, negatives: {} } }));
    expect(jobs.map((j) => j.overrides.seed)).toEqual(seeds);
    expect(jobs.every((j) => j.overrides.seedMode === seedMode)).toBe(true);
    expect(new Set(jobs.map((j) => j.id)).size).toBe(jobs.length);
  });

  it("queues every quick preset's batch, preset by preset, for the ComfyUI engine only", () => {
    const quick = [builtIn("Text to Image"), builtIn("Text to Video"), builtIn("Image to Video")];
    const c = controls({ source: "local", batch: 2, batchAll: true, quickPresets: quick });
    expect(pressJobs(c).map((j) => j.preset.label)).toEqual(quick.flatMap((p) => [p.label, p.label]));
    expect(pressJobs({ ...c, quickPresets: [] })).toEqual([]);
    expect(pressJobs({ ...c, source: "cloud" })).toHaveLength(2);
  });

  it("keeps its own copies of what was read, so later control changes reach no queued job", () => {
    const c = controls({ extras: new Map([["2", testFile("b.png")]]), stills: [testFile("s.png")] });
    const job = pressJobs(c)[0]!;
    c.overrides!.seed = 1;
    (c.extras as Map<string, JobFile>).clear();
    expect([job.overrides.seed, job.extras.size, job.stills.length]).toEqual([42, 1, 1]);
    expect(job).toMatchObject({
      provider: "native",
      quality: "fast",
      nativeModel: "flux3-klein",
      enhance: true,
      cloudModel: "ltx-2-5-pro",
      cloudDuration: 8,
      format: "16:9",
      status: "pending",
    });
  });
});
