import { describe, expect, it } from "vitest";
import type { Preset } from "../presets/preset_types";
import { cloudImageSize, cloudVideoResolution } from "./cloud_jobs";
import { builtIn, makeJob, testFile } from "./job_fixtures.test_support";
import { nativeRefusal, nativeRequest, nativeSize } from "./native_job";

const withSizes = (preset: Preset): Preset => ({
  ...preset,
  sizes: { "16:9": [1280, 720], "9:16": [720, 1280], "1:1": [1024, 1024] },
});
const noDecode = {
  imageSize: (): Promise<[number, number]> => Promise.resolve([1920, 1080]),
  dataUrl: (f: { name: string }) => Promise.resolve(`data:${f.name}`),
  outputMark: () => Promise.resolve("0.0"),
};

describe("nativeSize", () => {
  it.each([
    ["ltx-2.5", [1024, 1024], [480, 480]],
    ["wan-2.2", [1024, 1024], [640, 640]],
    ["ltx-2.5", [1920, 1080], [672, 384]],
    ["ltx-2.5", [1080, 1920], [384, 672]],
    ["flux3-klein", [1000, 3000], [1008, 2048]],
    ["flux3-klein", [4000, 100], [2048, 256]],
  ] as const)("%s from %o", (model, base, sent) => expect(nativeSize(model, false, [...base])).toEqual(sent));

  it("sends no size for an edit, which keeps its reference's size", () => {
    expect(nativeSize("flux3-klein", true, [1024, 1024])).toBeNull();
  });
});

describe("nativeRefusal", () => {
  it.each([
    [
      "a video model on an image preset",
      { nativeModel: "wan-2.2" },
      "Video models need the Text to Video or Image to Video mode.",
    ],
    [
      "an image model on a video preset",
      { preset: builtIn("Text to Video") },
      "Pick Wan 2.2 or LTX 2.5 in the Zorv Engine model list to make video.",
    ],
    [
      "image to video without a start image",
      { preset: builtIn("Image to Video"), nativeModel: "ltx-2.5" },
      "Drop a start image first.",
    ],
    [
      "an edit on another model",
      { preset: builtIn("Image to Image"), nativeModel: "qwen-image" },
      "This model has no edit mode yet. Use FLUX 3 Klein for Image to Image.",
    ],
    ["an edit without an image", { preset: builtIn("Image to Image") }, "Drop an image first."],
    [
      "an edit with only a further image",
      { preset: builtIn("Image to Image"), extras: new Map([["7", testFile("b.png")]]) },
      null,
    ],
    ["a text-to-video job on a video model", { preset: builtIn("Text to Video"), nativeModel: "wan-2.2" }, null],
  ])("%s", (_, over, message) => expect(nativeRefusal(makeJob({ nativeModel: "flux3-klein", ...over }))).toBe(message));
});

describe("nativeRequest", () => {
  it("appends the film look, leaves out the seed of a random mode, and sizes a built-in preset as a square", async () => {
    const job = makeJob({
      nativeModel: "flux3-klein",
      quality: "draft",
      enhance: true,
      film: "Kodak 2383",
      format: "16:9",
    });
    expect(await nativeRequest(job, noDecode)).toEqual({
      prompt: "a lighthouse, Kodak 2383",
      model: "flux3-klein",
      quality: "draft",
      enhance: true,
      width: 1024,
      height: 1024,
    });
  });

  it("sends an edit's source and further images as references, without a size", async () => {
    const job = makeJob({
      preset: builtIn("Image to Image"),
      file: testFile("a.png"),
      extras: new Map([["2", testFile("b.png")]]),
    });
    const request = await nativeRequest(job, noDecode);
    expect(request.references).toEqual(["data:a.png", "data:b.png"]);
    expect(["width", "height", "frames"].filter((k) => k in request)).toEqual([]);
  });

  it("sends a fixed seed, the clip length and the start image's own proportions for image to video", async () => {
    const job = makeJob({
      preset: builtIn("Image to Video"),
      nativeModel: "ltx-2.5",
      nativeFrames: 97,
      enhance: true,
      file: testFile("start.png"),
      overrides: { seedMode: "fixed", seed: 9, values: {}, negatives: {} },
    });
    expect(await nativeRequest(job, noDecode)).toMatchObject({
      references: ["data:start.png"],
      seed: 9,
      frames: 97,
      width: 672,
      height: 384,
      enhance: false,
    });
  });
});

describe("cloud sizes", () => {
  it.each([
    ["9:16", "1024x1536", "720x1280"],
    ["16:9", "1536x1024", "1280x720"],
    ["1:1", "1024x1024", "720x720"],
    ["Default", "1024x1024", "1280x720"],
  ])("Format %s", (format, image, video) => {
    const job = makeJob({ preset: withSizes(builtIn("Text to Image")), format });
    expect([cloudImageSize(job), cloudVideoResolution(job)]).toEqual([image, video]);
  });

  it("a built-in preset without aspect sizes sends the defaults whatever the Format", () => {
    const job = makeJob({ format: "9:16" });
    expect([cloudImageSize(job), cloudVideoResolution(job)]).toEqual(["1024x1024", "1280x720"]);
  });
});
