import { describe, expect, it } from "vitest";
import { HAVE_FIXTURES, mergedLookup, uiWorkflow } from "../engines/comfy/fixtures.test_support";
import type { UiNode } from "../engines/comfy/types";
import { analyzeWorkflow } from "./analyze_workflow";
import { addMissingLoaders, addMissingSavers } from "./complete_workflow";
import { flattenSubgraphs } from "./flatten_subgraphs";
import { GraphBuilder, testLookup } from "./graph_builder.test_support";
import { discoverNegativePrompts } from "./negative_prompts";
import type { PresetFields } from "./preset_types";

const ids = (nodes: { id: UiNode["id"] }[]) => nodes.map((n) => n.id);

async function loadFixture(name: string) {
  const { wf, pending } = flattenSubgraphs(uiWorkflow(name));
  await addMissingLoaders(wf, mergedLookup);
  await addMissingSavers(wf, name, mergedLookup);
  const fields = await analyzeWorkflow(wf, mergedLookup);
  const negatives = await discoverNegativePrompts(wf, fields.prompt, pending, mergedLookup);
  return { wf, fields, negatives };
}

function summary(f: PresetFields) {
  return {
    images: f.images.map((n) => n.title ?? n.id),
    prompt: f.prompt?.id,
    size: ids(f.size),
    seeds: f.seeds.map((s) => `${s.node.id}:${s.name}`),
    still: f.still,
    base: [f.baseW, f.baseH],
  };
}

describe.skipIf(!HAVE_FIXTURES)("analysis of saved workflows", () => {
  it.each([
    // untitled encoders: the first whose text does not read like a negative prompt is the prompt
    ["default", { images: [], prompt: 6, size: [5], seeds: ["3:seed"], still: true, base: [512, 512] }],
    // nested subgraphs expand into renumbered nodes (ids past the outer ones)
    [
      "subgraphs__nested-subgraph",
      { images: [], prompt: 11, size: [15], seeds: ["12:seed"], still: true, base: [512, 512] },
    ],
    [
      "subgraphs__test-values-input-subgraph",
      { images: [], prompt: 22, size: [], seeds: ["20:seed"], still: true, base: [0, 0] },
    ],
    // the inner VAE encoder's open pixels input gets its own loader
    [
      "subgraphs__basic-subgraph",
      { images: ["VAEEncode · pixels"], prompt: undefined, size: [], seeds: ["3:seed"], still: false, base: [0, 0] },
    ],
    [
      "nodes__load_image_with_ksampler",
      { images: [1], prompt: undefined, size: [], seeds: ["2:seed"], still: false, base: [0, 0] },
    ],
    // an inactive sampler contributes no seed
    [
      "synthetic__default_ksampler_bypass4",
      { images: [], prompt: 6, size: [5], seeds: [], still: true, base: [512, 512] },
    ],
  ])("%s", async (name, expected) => {
    expect(summary((await loadFixture(name)).fields)).toEqual(expected);
  });

  it("negative prompts of subgraph workflows read pending values first", async () => {
    expect((await loadFixture("subgraphs__nested-subgraph")).negatives).toEqual([
      { id: 14, label: "Negative prompt", text: "text, watermark", widget: "text" },
    ]);
    const promoted = await loadFixture("subgraphs__subgraph-with-multiple-promoted-widgets");
    expect(promoted.negatives.map((n) => [n.id, n.text])).toEqual([[13, ""]]);
  });

  it("a reroute-only workflow gets a saver for its open image output", async () => {
    const { wf } = await loadFixture("links__single_connected_reroute_node");
    const saver = wf.nodes.at(-1)!;
    expect(saver.type).toBe("SaveImage");
    expect(saver.widgets_values).toEqual(["Zorv/links__single_connected_reroute_node"]);
  });
});

function ltxLatent(g: GraphBuilder, id = 10): GraphBuilder {
  return g.add(id, "EmptyLTXVLatentVideo", { widgets_values: [768, 512, 97, 1] });
}

describe.skipIf(!HAVE_FIXTURES)("size and length", () => {
  it("primitives behind a math node drive the size; plain size nodes stay controllable too", async () => {
    const g = ltxLatent(new GraphBuilder())
      .add(20, "ComfyMathExpression")
      .add(21, "PrimitiveInt", { widgets_values: [1280, "fixed"] })
      .add(23, "PrimitiveInt", { widgets_values: [720, "fixed"] })
      .add(30, "EmptyLatentImage", { widgets_values: [640, 480, 1] })
      .link(21, 0, 20, "a")
      .link(20, 0, 10, "width")
      .link(23, 0, 10, "height");
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect(f.sizeDrivers.map((d) => [d.node.id, d.name, d.axis])).toEqual([
      [21, "value", "width"],
      [23, "value", "height"],
    ]);
    expect(ids(f.size)).toEqual([30]);
    expect([f.baseW, f.baseH, f.family]).toEqual([1280, 720, "ltx"]);
  });

  it("a size fed by anything but primitives leaves the workflow without size control", async () => {
    const g = ltxLatent(new GraphBuilder())
      .add(21, "PrimitiveInt", { widgets_values: [1280] })
      .add(22, "CheckpointLoaderSimple")
      .add(30, "EmptyLatentImage", { widgets_values: [640, 480, 1] })
      .link(21, 0, 10, "width")
      .link(22, 0, 10, "height");
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([f.size, f.sizeDrivers]).toEqual([[], []]);
    expect([f.baseW, f.baseH]).toEqual([640, 480]);
  });

  it.each([
    ["PrimitiveFloat", "Length", "seconds"],
    ["PrimitiveInt", "Clip secs", "seconds"],
    ["PrimitiveInt", "Duration", "seconds"],
    ["PrimitiveInt", "Frames", "frames"],
  ])("a length fed by %s titled %s is set in %s", async (type, title, unit) => {
    const g = ltxLatent(new GraphBuilder())
      .add(21, type, { title, widgets_values: [5] })
      .link(21, 0, 10, "length");
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect(f.frames.map((x) => [x.node.id, x.name, x.unit])).toEqual([[21, "value", unit]]);
  });

  it("an unlinked length is set on the node; one fed by another node is not controllable", async () => {
    const plain = await analyzeWorkflow(ltxLatent(new GraphBuilder()).wf, testLookup);
    expect(plain.frames.map((x) => [x.node.id, x.name, x.unit])).toEqual([[10, "length", "frames"]]);
    const g = ltxLatent(new GraphBuilder()).add(22, "CheckpointLoaderSimple").link(22, 0, 10, "length");
    expect((await analyzeWorkflow(g.wf, testLookup)).frames).toEqual([]);
  });
});

describe.skipIf(!HAVE_FIXTURES)("prompt", () => {
  const encoder = (g: GraphBuilder, id: number, title: string | undefined, text: string) =>
    g.add(id, "CLIPTextEncode", { ...(title ? { title } : {}), widgets_values: [text] });

  it("two like-titled encoders: the prompt is the one whose text does not read as a negative prompt", async () => {
    const g = new GraphBuilder();
    encoder(g, 1, "Text", "blurry, Worst Quality");
    encoder(g, 2, "Text", "a red fox in snow");
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([f.prompt?.id, f.promptName]).toEqual([2, "text"]);
    expect(await discoverNegativePrompts(g.wf, f.prompt, [], testLookup)).toEqual([
      { id: 1, label: "Text", text: "blurry, Worst Quality", widget: "text" },
    ]);
  });

  it("untitled encoders: the one reaching a sampler's positive side is the prompt, whatever the texts say", async () => {
    const g = new GraphBuilder().add(9, "KSampler").add(8, "ConditioningCombine").add(7, "Reroute");
    encoder(g, 1, undefined, "text, watermark");
    encoder(g, 2, undefined, "a castle at dusk, blurry");
    encoder(g, 3, undefined, "a lake");
    g.node(8).outputs = [{ name: "CONDITIONING", type: "CONDITIONING", links: [] }];
    g.link(1, 0, 9, "negative").link(2, 0, 7, "").link(7, 0, 8, "conditioning_1").link(8, 0, 9, "positive");
    expect((await analyzeWorkflow(g.wf, testLookup)).prompt?.id).toBe(2);
    // Links that only reach negative inputs rule an encoder out; the texts choose among the rest.
    const n = new GraphBuilder().add(9, "KSampler");
    encoder(n, 1, undefined, "a red fox");
    encoder(n, 2, undefined, "blurry");
    encoder(n, 3, undefined, "a boat");
    n.link(1, 0, 9, "negative");
    expect((await analyzeWorkflow(n.wf, testLookup)).prompt?.id).toBe(3);
  });

  it("a title naming the positive side wins over order", async () => {
    const g = new GraphBuilder();
    encoder(g, 1, "Negative Prompt", "x");
    encoder(g, 2, "CLIP Text Encode (Positive Prompt)", "y");
    expect((await analyzeWorkflow(g.wf, testLookup)).prompt?.id).toBe(2);
  });

  it("text from a string primitive upstream makes that primitive the prompt", async () => {
    const g = new GraphBuilder()
      .add(5, "PrimitiveStringMultiline", { title: "Scene", widgets_values: ["a cat"] })
      .add(6, "Reroute");
    encoder(g, 1, "Positive", "").link(5, 0, 6, "").link(6, 0, 1, "text", "STRING");
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([f.prompt?.id, f.promptName]).toEqual([5, "value"]);
    expect(await discoverNegativePrompts(g.wf, f.prompt, [], testLookup)).toEqual([]);
  });

  it("without encoders, the first node with a prompt text input holds the prompt", async () => {
    const g = new GraphBuilder().add(3, "CheckpointLoaderSimple").add(4, "PromptBox", { widgets_values: ["go"] });
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([f.prompt?.id, f.promptName]).toEqual([4, "prompt"]);
  });
});

describe.skipIf(!HAVE_FIXTURES)("sources, family and still", () => {
  it("the main image is the first active loader titled like a source", async () => {
    const g = new GraphBuilder()
      .add(1, "LoadImage", { title: "Mask" })
      .add(2, "LoadImage", { title: "Start Frame", mode: 2 })
      .add(3, "LoadImage", { title: "Character ref" })
      .add(4, "LoadVideo", { title: "Clip" });
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([ids(f.images), f.image?.id, f.video?.id]).toEqual([[3, 1], 3, 4]);
  });

  it.each([
    [["SaveImage"], "other", true, 16, 4],
    [["SaveImage", "SaveVideo"], "other", false, 16, 4],
    [["PreviewImage", "WanImageToVideo"], "wan", false, 16, 4],
    [["SaveImage", "MiniMaxH3Sampler"], "minimax", false, 24, 4],
    [["SaveImage", "LTXVConditioning"], "ltx", false, 25, 8],
    [["SaveImageWebsocket"], "other", false, 16, 4],
  ])("types %j: family %s, still %s, %i fps, step %i", async (types, family, still, fps, frameStep) => {
    const g = new GraphBuilder();
    types.forEach((t, i) => g.add(i + 1, t));
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([f.family, f.still, f.fps, f.frameStep]).toEqual([family, still, fps, frameStep]);
  });

  it("bypassed nodes still set the family; the last film node wins", async () => {
    const g = new GraphBuilder()
      .add(1, "LTXVConditioning", { mode: 4 })
      .add(2, "DarkroomFilmStockColor")
      .add(3, "DarkroomFilmStockColor");
    const f = await analyzeWorkflow(g.wf, testLookup);
    expect([f.family, f.film?.id]).toEqual(["ltx", 3]);
  });
});
