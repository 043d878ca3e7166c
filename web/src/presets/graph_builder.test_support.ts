// Builds small workflows for tests: nodes by id, links by target input name.
import { mergedInfo } from "../engines/comfy/fixtures.test_support";
import type { LinkArray, NodeInfo, NodeInfoLookup, UiNode } from "../engines/comfy/types";
import type { FlatWorkflow } from "./flatten_subgraphs";

/** The public node dump plus a few custom types the dump lacks. */
export const EXTRA_INFO: Record<string, NodeInfo> = {
  ComfyMathExpression: { input: { required: { expression: ["STRING"] }, optional: { a: ["*"], b: ["*"] } } },
  DarkroomFilmStockColor: { input: { required: { image: ["IMAGE"], film_stock: [["Portra", "Velvia"]] } } },
  PromptBox: { input: { required: { prompt: ["STRING"] } } },
  PaidVideo: { input: { required: {} }, python_module: "comfy_api_nodes.nodes_paid" },
  MiniMaxH3Sampler: { input: { required: { num_frames: ["INT", { min: 1 }] } } },
  ReferenceMultiLatent: {
    input: {
      required: {
        resolution: [
          "COMFY_DYNAMICCOMBO_V3",
          { options: [{ key: "auto", inputs: { required: { megapixels: ["FLOAT", { default: 1 }] } } }] },
        ],
      },
    },
  },
};

export const testLookup: NodeInfoLookup = async (type) => EXTRA_INFO[type] ?? mergedInfo()[type];

export class GraphBuilder {
  readonly wf: FlatWorkflow = { nodes: [], links: [] };

  add(id: number, type: string, extra: Partial<UiNode> = {}): this {
    this.wf.nodes.push({ id, type, mode: 0, inputs: [], outputs: [], widgets_values: [], ...extra });
    return this;
  }

  node(id: number): UiNode {
    return this.wf.nodes.find((n) => n.id === id)!;
  }

  /** Links output `slot` of `from` to the input `name` of `to`, adding either end when missing. */
  link(from: number, slot: number, to: number, name: string, type = "*"): this {
    const id = this.wf.links.length + 1;
    const origin = this.node(from);
    const target = this.node(to);
    origin.outputs ??= [];
    while (origin.outputs.length <= slot) origin.outputs.push({ name: type, type, links: [] });
    origin.outputs[slot]!.links = [...(origin.outputs[slot]!.links ?? []), id];
    target.inputs ??= [];
    let input = target.inputs.findIndex((i) => i.name === name);
    if (input < 0) input = target.inputs.push({ name, type, link: null }) - 1;
    target.inputs[input]!.link = id;
    this.wf.links.push([id, from, slot, to, input, type] as LinkArray);
    return this;
  }
}
