import { describe, expect, it } from "vitest";
import { flattenSubgraphs } from "../../presets/flatten_subgraphs";
import { HAVE_FIXTURES, fixtureNames, mergedLookup, referencePrompt, uiWorkflow } from "./fixtures.test_support";
import { alignWidgetValues } from "./node_inputs";
import { promptShape } from "./prompt_shape.test_support";
import { toApiPrompt } from "./to_api_prompt";
import type { NodeInfo, NodeInfoLookup, UiLink, UiNode, UiWorkflow } from "./types";

type Ref = ReturnType<typeof referencePrompt>;

/**
 * Where our conversion differs from the front-end's own converter, and why our result is the one we want.
 * Every other fixture must match the reference exactly (node ids aside: subgraph nodes are renumbered).
 * `_meta.title` is never compared: the reference falls back to the engine's display name, we to the type.
 */
const DIFFERENCES: Record<string, { why: string; adjust?: (ref: Ref) => void; fails?: string }> = {
  "groupnodes__group_node_v1.3.3": {
    why: "legacy group nodes are a front-end extension, not subgraphs; the engine does not know the type",
    fails: "Unknown node type workflow>group_node",
  },
  inputs__renamed_converted_widget: {
    why: "a linked input the node type does not list is still passed on; the engine ignores inputs it does not declare",
    adjust: (ref) => {
      ref["3"]!.inputs.breadth = 512;
    },
  },
  synthetic__default_ksampler_bypass4: {
    why: "the bypassed sampler leaves both text encoders feeding no output node, so they are pruned",
    adjust: (ref) => {
      delete ref["6"];
      delete ref["7"];
    },
  },
  synthetic__default_ksampler_mute2: {
    why: "the muted sampler cuts the decoder's samples link; encoders and latent then feed no output node",
    adjust: (ref) => {
      delete ref["5"];
      delete ref["6"];
      delete ref["7"];
    },
  },
};

describe.skipIf(!HAVE_FIXTURES)("conversion of workflows saved by the engine's editor", () => {
  it("covers all 30 saved workflows", () => {
    expect(fixtureNames()).toHaveLength(30);
  });

  it.each(fixtureNames())("%s", async (name) => {
    const { wf } = flattenSubgraphs(uiWorkflow(name));
    const diff = DIFFERENCES[name];
    if (diff?.fails) {
      await expect(toApiPrompt(wf, mergedLookup)).rejects.toThrow(diff.fails);
      return;
    }
    const ours = await toApiPrompt(wf, mergedLookup);
    const ref = referencePrompt(name);
    diff?.adjust?.(ref);
    expect(promptShape(ours)).toEqual(promptShape(ref));
  });

  it("keeps saved ids and titles outside subgraphs", async () => {
    const ours = await toApiPrompt(uiWorkflow("default"), mergedLookup);
    expect(Object.keys(ours).sort()).toEqual(["3", "4", "5", "6", "7", "8", "9"]);
    expect(ours["3"]!._meta.title).toBe("KSampler");
    expect(ours["6"]!.inputs.clip).toEqual(["4", 1]);
  });
});

// Small hand-made node types for the rules the saved workflows do not reach.
const INFOS: Record<string, NodeInfo> = {
  Src: { input: { required: {} }, output_node: false },
  Img: { input: { required: { value: ["INT", { default: 3 }] } } },
  Sink: { input: { required: { images: ["IMAGE"], strength: ["FLOAT", { default: 0.5 }] } }, output_node: true },
  Pass: { input: { required: { a: ["LATENT"], b: ["IMAGE"] } } },
  Sampler: {
    input: {
      required: {
        seed: ["INT", { control_after_generate: true }],
        steps: ["INT", { default: 20 }],
        count: ["INT", { control_after_generate: true }],
        sampler_name: [["euler", "dpm"]],
        scheduler: [["normal", "karras"]],
      },
    },
  },
};
INFOS.Replace = {
  input: {
    required: { string: ["STRING", { forceInput: true }], find: ["STRING", {}], replace: ["STRING", {}] },
    optional: { extra: ["INT", { defaultInput: true }] },
  },
};
INFOS.LoadPic = {
  input: { required: { image: [["a.png", "b.png"], {}], channel: [["alpha", "red"], { default: "red" }] } },
};
INFOS.Load3D = {
  input: {
    required: {
      model_file: [["m.glb"], {}],
      image: ["LOAD_3D", {}],
      width: ["INT", { default: 1024 }],
      height: ["INT", { default: 1024 }],
    },
  },
};
const lookup: NodeInfoLookup = async (t) => INFOS[t];

function node(id: number, type: string, extra: Partial<UiNode> = {}): UiNode {
  return { id, type, mode: 0, inputs: [], outputs: [], ...extra };
}

function wf(nodes: UiNode[], links: UiLink[]): UiWorkflow {
  return { nodes, links };
}

/** Src(1) -> chain of `n` nodes made by `make` -> Sink(100).images */
function chain(n: number, make: (id: number, prev: number) => UiNode): UiWorkflow {
  const nodes = [node(1, "Src", { outputs: [{ name: "IMAGE", type: "IMAGE", links: [1] }] })];
  const links: UiLink[] = [];
  for (let i = 0; i < n; i++) {
    nodes.push(make(10 + i, i + 1));
    links.push([i + 1, i === 0 ? 1 : 10 + i - 1, 0, 10 + i, 0, "IMAGE"]);
  }
  links.push([n + 1, n === 0 ? 1 : 10 + n - 1, 0, 100, 0, "IMAGE"]);
  nodes.push(node(100, "Sink", { inputs: [{ name: "images", type: "IMAGE", link: n + 1 }], widgets_values: [0.7] }));
  return wf(nodes, links);
}

const reroute = (id: number, link: number) => node(id, "Reroute", { inputs: [{ name: "", type: "*", link }] });

describe("link resolution", () => {
  it.each([
    [0, ["1", 0]],
    [20, ["1", 0]],
    [21, undefined],
  ])("through %i reroutes gives %j", async (n, expected) => {
    const p = await toApiPrompt(chain(n, reroute), lookup);
    expect(p["100"]!.inputs.images).toEqual(expected);
  });

  it("a broken chain into a widget input falls back to the saved widget value", async () => {
    const w = chain(21, reroute);
    // the same over-long chain also feeds the widget input
    w.nodes.at(-1)!.inputs!.push({ name: "strength", type: "FLOAT", link: 22, widget: { name: "strength" } });
    const p = await toApiPrompt(w, lookup);
    expect(p["100"]!.inputs).toEqual({ strength: 0.7 });
  });

  it("Set/Get pairs resolve by name, the later SetNode winning; an unknown name gives nothing", async () => {
    const set = (id: number, name: string, link: number | null) =>
      node(id, "SetNode", { inputs: [{ name: "IMAGE", type: "IMAGE", link }], widgets_values: [name] });
    const w = wf(
      [
        node(1, "Src"),
        node(2, "Src"),
        set(3, "pic", 1),
        set(4, "pic", 2),
        node(5, "GetNode", { widgets_values: ["pic"] }),
        node(6, "GetNode", { widgets_values: ["nothing"] }),
        node(100, "Sink", { inputs: [{ name: "images", type: "IMAGE", link: 3 }] }),
        node(101, "Sink", { inputs: [{ name: "images", type: "IMAGE", link: 4 }] }),
      ],
      [
        [1, 1, 0, 3, 0, "IMAGE"],
        [2, 2, 0, 4, 0, "IMAGE"],
        [3, 5, 0, 100, 0, "IMAGE"],
        [4, 6, 0, 101, 0, "IMAGE"],
      ],
    );
    const p = await toApiPrompt(w, lookup);
    expect(p["100"]!.inputs.images).toEqual(["2", 0]);
    expect(p["101"]!.inputs.images).toBeUndefined();
  });

  it("a bypassed node passes on its first linked input of the output's type, else nothing", async () => {
    const make = (outType: string) =>
      wf(
        [
          node(1, "Src"),
          node(2, "Src"),
          node(3, "Pass", {
            mode: 4,
            inputs: [
              { name: "a", type: "LATENT", link: 1 },
              { name: "b", type: "IMAGE", link: 2 },
            ],
            outputs: [{ name: "out", type: outType, links: [3] }],
          }),
          node(100, "Sink", { inputs: [{ name: "images", type: "IMAGE", link: 3 }] }),
        ],
        [
          [1, 1, 0, 3, 0, "LATENT"],
          [2, 2, 0, 3, 1, "IMAGE"],
          [3, 3, 0, 100, 0, "IMAGE"],
        ],
      );
    expect((await toApiPrompt(make("IMAGE"), lookup))["100"]!.inputs.images).toEqual(["2", 0]);
    expect((await toApiPrompt(make("MASK"), lookup))["100"]!.inputs).not.toHaveProperty("images");
  });
});

describe("widget values", () => {
  it("seed takes two saved positions, other after-generate widgets one extra; an unsaved combo takes its first choice", async () => {
    const p = await toApiPrompt(
      wf([node(1, "Sampler", { widgets_values: [7, "fixed", 30, 4, "randomize", "dpm"] })], []),
      lookup,
    );
    expect(p["1"]!.inputs).toEqual({ seed: 7, steps: 30, count: 4, sampler_name: "dpm", scheduler: "normal" });
  });

  it("named widget values are read by name", async () => {
    const p = await toApiPrompt(wf([node(1, "Img", { widgets_values: { value: 9, other: 1 } })], []), lookup);
    expect(p["1"]!.inputs).toEqual({ value: 9 });
  });

  it.each([
    ["two extra leading values are dropped", [1, 2, 5, "x", 6, 4, "y", "euler", "karras"], 2],
    ["equal counts keep the smallest shift", [5, "x", 6, "y", "bad", "bad", "bad", "bad"], 0],
    ["a list that fits stays", [5, "x", 6, "y", "euler"], 0],
  ])("alignment: %s", (_, values, shift) => {
    expect(alignWidgetValues(INFOS.Sampler!, values)).toEqual(values.slice(shift));
  });
});

describe("saved layouts", () => {
  const replace = (values: unknown[], inputs: UiNode["inputs"] = []) =>
    toApiPrompt(wf([node(1, "Replace", { widgets_values: values, inputs })], []), lookup);

  it("socket-only inputs take no saved position, except in older saves that kept them as widgets", async () => {
    expect((await replace(["cat", "dog"]))["1"]!.inputs).toEqual({ find: "cat", replace: "dog" });
    const older = await replace(
      ["", "cat", "dog", 0],
      [
        { name: "string", type: "STRING", link: null, widget: { name: "string" } },
        { name: "extra", type: "INT", link: null, widget: { name: "extra" } },
      ],
    );
    expect(older["1"]!.inputs).toEqual({ find: "cat", replace: "dog" });
  });

  it("a combo without a saved value takes its default or its first choice, never null", async () => {
    const load = async (values: unknown[]) =>
      (await toApiPrompt(wf([node(1, "LoadPic", { widgets_values: values })], []), lookup))["1"]!.inputs;
    expect(await load([null, null])).toEqual({ image: "a.png", channel: "alpha" });
    expect(await load([])).toEqual({ image: "a.png", channel: "red" });
    expect(await load(["b.png", "red"])).toEqual({ image: "b.png", channel: "red" });
  });

  it("the 3D loader's three button positions come before the image, width and height", async () => {
    const p = await toApiPrompt(
      wf([node(1, "Load3D", { widgets_values: ["m.glb", 0, 0, "#000", "", 512, 256] })], []),
      lookup,
    );
    expect(p["1"]!.inputs).toMatchObject({ model_file: "m.glb", image: "", width: 512, height: 256 });
  });
});

describe("pruning", () => {
  it("without output nodes the prompt is whole; with one, nodes feeding nothing are removed", async () => {
    const loose = wf([node(1, "Src"), node(2, "Img")], []);
    expect(Object.keys(await toApiPrompt(loose, lookup))).toEqual(["1", "2"]);
    const p = await toApiPrompt(chain(0, reroute), lookup);
    expect(Object.keys(p)).toEqual(["1", "100"]);
    const w = chain(0, reroute);
    w.nodes.push(node(7, "Img"));
    expect(Object.keys(await toApiPrompt(w, lookup))).toEqual(["1", "100"]);
  });

  it("links to nodes left out are dropped and unknown types fail", async () => {
    const w = chain(0, reroute);
    w.nodes[0]!.mode = 2;
    expect((await toApiPrompt(w, lookup))["100"]!.inputs).toEqual({ strength: 0.7 });
    await expect(toApiPrompt(wf([node(1, "Nope")], []), lookup)).rejects.toThrow("Unknown node type Nope");
  });
});
