import { afterEach, describe, expect, it, vi } from "vitest";
import { HAVE_FIXTURES } from "../engines/comfy/fixtures.test_support";
import type { UiNode } from "../engines/comfy/types";
import { analyzeWorkflow } from "./analyze_workflow";
import { aspectSizes } from "./aspect_sizes";
import { GraphBuilder, testLookup } from "./graph_builder.test_support";
import { patchWorkflow, smokeSize, type PatchJob } from "./patch_workflow";
import { defaultOverrides } from "./preset_overrides";
import type { Preset } from "./preset_types";
import { safeFolderName } from "./safe_folder_name";

afterEach(() => vi.restoreAllMocks());

/** An LTX text/image-to-video workflow: loader, prompt, negative, latent with length, two samplers, film, savers. */
function videoWorkflow(): GraphBuilder {
  return new GraphBuilder()
    .add(1, "LoadImage", { title: "Start image", widgets_values: ["old.png", "image"] })
    .add(2, "CLIPTextEncode", { title: "Positive", widgets_values: ["old prompt"] })
    .add(3, "CLIPTextEncode", { title: "Negative", widgets_values: ["old negative"] })
    .add(4, "EmptyLTXVLatentVideo", { widgets_values: [768, 512, 97, 1] })
    .add(5, "KSampler", { widgets_values: [1, "fixed", 20, 8, "euler", "normal", 1] })
    .add(6, "SamplerCustom", { widgets_values: [true, 2, "fixed", 3] })
    .add(7, "DarkroomFilmStockColor", { widgets_values: ["Portra"] })
    .add(8, "SaveVideo", { widgets_values: ["video/clip", "auto", "auto"] })
    .add(9, "SaveImage", { mode: 2, widgets_values: [""] })
    .add(10, "LoadImage", { title: "Mask", widgets_values: ["m.png", "image"] });
}

async function presetOf(g: GraphBuilder): Promise<Preset> {
  const fields = await analyzeWorkflow(g.wf, testLookup);
  return {
    id: "v.json",
    folder: "Video",
    name: "v.json",
    label: "v",
    rel: "v.json",
    raw: {},
    workflow: g.wf,
    pending: [],
    fields,
    sizes: aspectSizes(fields),
    controls: [],
    negatives: [{ id: 3, label: "Negative", text: "old negative", widget: "text" }],
  };
}

function job(preset: Preset, extra: Partial<PatchJob> = {}): PatchJob {
  return {
    preset,
    prompt: "a fox",
    format: "Default",
    length: "Default",
    film: "Velvia",
    overrides: defaultOverrides(),
    ...extra,
  };
}

async function patched(
  extra: Partial<PatchJob> = {},
  source = "",
  extras = new Map<string, string>(),
  stills: string[] = [],
) {
  const preset = await presetOf(videoWorkflow());
  const copy = structuredClone(preset.workflow);
  const j = job(preset, extra);
  await patchWorkflow(copy, j, source, extras, stills, testLookup);
  const values = (id: number) => copy.nodes.find((n: UiNode) => n.id === id)!.widgets_values;
  return { preset, copy, job: j, values };
}

describe.skipIf(!HAVE_FIXTURES)("patching a job's workflow", () => {
  it("writes source, extra input, prompt, film, negatives and controls; the preset stays as it was", async () => {
    const preset = await presetOf(videoWorkflow());
    preset.controls = [{ key: "5:steps", nodeId: 5, name: "steps", label: "KSampler", kind: "int", value: 20 }];
    preset.pending = [{ node: preset.workflow.nodes[4]!, name: "cfg", value: 3.5 }];
    const saved = structuredClone(preset.workflow);
    const overrides = { ...defaultOverrides(), values: { "5:steps": 30, "9:other": 1 }, negatives: { "3": "blurry" } };
    const copy = structuredClone(preset.workflow);
    await patchWorkflow(
      copy,
      job(preset, { overrides }),
      "in/shot.png",
      new Map([["10", "in/mask.png"]]),
      [],
      testLookup,
    );
    const values = (id: number) => copy.nodes.find((n) => n.id === id)!.widgets_values;
    expect(values(1)).toEqual(["in/shot.png", "image"]);
    expect(values(10)).toEqual(["in/mask.png", "image"]);
    expect(values(2)).toEqual(["a fox"]);
    expect(values(3)).toEqual(["blurry"]);
    expect(values(7)).toEqual(["Velvia"]);
    expect((values(5) as unknown[]).slice(2, 4)).toEqual([30, 3.5]);
    expect(preset.workflow).toEqual(saved);
  });

  it("a fixed seed goes into every seed input, seed and noise_seed alike", async () => {
    const { values, job: j } = await patched({ overrides: { ...defaultOverrides(), seedMode: "fixed", seed: 7 } });
    expect([j.seedUsed, (values(5) as unknown[])[0], (values(6) as unknown[])[1]]).toEqual([7, 7, 7]);
  });

  it("a random seed is drawn below 2^48", async () => {
    vi.spyOn(Math, "random").mockReturnValue(0.999999999999);
    const { job: j, values } = await patched();
    expect(j.seedUsed).toBe(Math.floor(0.999999999999 * 2 ** 48));
    expect(j.seedUsed!).toBeLessThan(2 ** 48);
    expect((values(5) as unknown[])[0]).toBe(j.seedUsed);
  });

  it.each([
    ["Default", "Default", [768, 512, 97]],
    ["16:9", "5 s", [832, 480, 129]],
    ["1:1", "3 s", [640, 640, 73]],
  ])("format %s and length %s give %j", async (format, length, expected) => {
    const { values } = await patched({ format, length });
    expect((values(4) as unknown[]).slice(0, 3)).toEqual(expected);
  });

  it.each([
    ["5 s", 5],
    ["4 s", 4],
  ])("a length in seconds at 24 fps, step 8: %s is written as %f", async (length, seconds) => {
    const g = new GraphBuilder()
      .add(4, "EmptyLTXVLatentVideo", { widgets_values: [768, 512, 97, 1] })
      .add(21, "PrimitiveFloat", { widgets_values: [2] })
      .link(21, 0, 4, "length");
    const preset = await presetOf(g);
    preset.fields.fps = 24;
    const copy = structuredClone(preset.workflow);
    await patchWorkflow(copy, job(preset, { length }), "", new Map(), [], testLookup);
    expect(copy.nodes[1]!.widgets_values).toEqual([seconds]);
  });

  it("the self-test writes the smallest size and clip", async () => {
    const { values, preset } = await patched({ smoke: true });
    expect(smokeSize(preset)).toEqual([384, 256]);
    expect((values(4) as unknown[]).slice(0, 3)).toEqual([384, 256, 9]);
    expect(smokeSize({ fields: { ...preset.fields, family: "wan" } })).toEqual([192, 128]);
  });

  it("an empty film look leaves the film stock as saved", async () => {
    const { values } = await patched({ film: "" });
    expect(values(7)).toEqual(["Portra"]);
  });

  it.each([
    [{ project: "P" }, "projects/P/clip", "projects/P/zorv"],
    [{ board: { name: "Night Run", index: 11 } }, "storyboards/Night_Run/shot_12", "storyboards/Night_Run/shot_12"],
    [
      { project: "My Film: Part 2", board: { name: "Night Run", index: 2 } },
      "projects/My_Film_Part_2/storyboards/Night_Run/shot_03",
      "projects/My_Film_Part_2/storyboards/Night_Run/shot_03",
    ],
    [{ project: "!!!" }, "video/clip", ""],
  ])("output prefixes for %j", async (where, video, image) => {
    const { values } = await patched(where);
    expect((values(8) as unknown[])[0]).toBe(video);
    expect(values(9)).toEqual([image]);
  });

  it("files a saver that never saved its prefix under the project with the type's default", async () => {
    const g = new GraphBuilder().add(1, "SaveImage", { widgets_values: undefined });
    const preset = await presetOf(g);
    const copy = structuredClone(preset.workflow);
    await patchWorkflow(copy, job(preset, { project: "Big Day" }), "", new Map(), [], testLookup);
    expect(copy.nodes[0]!.widgets_values).toEqual(["projects/Big_Day/ComfyUI"]);
  });

  it("fills the multi-image loader and the sequencer count from the stills", async () => {
    const g = new GraphBuilder()
      .add(1, "MultiImageLoader", { widgets_values: { image_paths: "", other: 1 } })
      .add(2, "LTXSequencer", { widgets_values: { num_images: 1 } });
    const preset = await presetOf(g);
    const copy = structuredClone(preset.workflow);
    await patchWorkflow(copy, job(preset), "", new Map(), ["C:/a.png", "C:/b.png"], testLookup);
    expect(copy.nodes.map((n) => n.widgets_values)).toEqual([
      { image_paths: "C:/a.png\nC:/b.png", other: 1 },
      { num_images: 2 },
    ]);
  });

  it("live frames set the reference latent's megapixels from the live size", async () => {
    const g = new GraphBuilder().add(1, "ReferenceMultiLatent", { widgets_values: ["auto", 1] });
    const preset = await presetOf(g);
    preset.sizes["Live preview"] = [512, 512];
    const copy = structuredClone(preset.workflow);
    await patchWorkflow(copy, job(preset, { live: true, format: "Live preview" }), "", new Map(), [], testLookup);
    expect(copy.nodes[0]!.widgets_values).toEqual(["auto", 0.262144]);
  });
});

describe("folder names", () => {
  it.each([
    ["My Film: Part 2", "My_Film_Part_2"],
    ["  spaced   out  ", "spaced_out"],
    ["%%%", ""],
    ["é-clair_2", "-clair_2"],
    ["x".repeat(70), "x".repeat(60)],
  ])("%j gives %j", (name, folder) => {
    expect(safeFolderName(name)).toBe(folder);
  });
});
