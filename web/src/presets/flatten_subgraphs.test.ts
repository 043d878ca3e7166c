import { describe, expect, it } from "vitest";
import type { UiWorkflow } from "../engines/comfy/types";
import { flattenSubgraphs } from "./flatten_subgraphs";

/** Outer: Src(1) -> instance(5) -> Sink(2). Inside: -10 -> Inner(1) -> -20, plus widget inputs fed from the input side. */
function workflow(values: unknown[], mode = 0): UiWorkflow {
  return {
    nodes: [
      { id: 1, type: "Src", outputs: [{ name: "IMAGE", type: "IMAGE", links: [7] }] },
      {
        id: 5,
        type: "sg",
        mode,
        inputs: [
          { name: "unused", type: "INT", link: null },
          { name: "pixels", type: "IMAGE", link: 7 },
        ],
        outputs: [{ name: "out", type: "IMAGE", links: [8] }],
        widgets_values: values,
      },
      { id: 2, type: "Sink", inputs: [{ name: "images", type: "IMAGE", link: 8 }] },
    ],
    links: [
      [7, 1, 0, 5, 1, "IMAGE"],
      { id: 8, origin_id: 5, origin_slot: 0, target_id: 2, target_slot: 0, type: "IMAGE" },
    ],
    definitions: {
      subgraphs: [
        {
          id: "sg",
          inputs: [
            { name: "pixels", type: "IMAGE", linkIds: [1] },
            { name: "steps", type: "INT", linkIds: [2] },
            { name: "title", type: "STRING", linkIds: [3] },
            { name: "sampler", type: "COMBO", linkIds: [4] },
          ],
          nodes: [
            {
              id: 1,
              type: "Inner",
              mode: 0,
              inputs: [
                { name: "image", type: "IMAGE", link: 1 },
                { name: "steps", type: "INT", link: 2, widget: { name: "steps" } },
                { name: "title", type: "STRING", link: 3, widget: { name: "title" } },
                { name: "sampler_name", type: "COMBO", link: 4, widget: { name: "sampler_name" } },
              ],
              outputs: [{ name: "IMAGE", type: "IMAGE", links: [5] }],
            },
          ],
          links: [
            [1, -10, 0, 1, 0, "IMAGE"],
            [2, -10, 1, 1, 1, "INT"],
            [3, -10, 2, 1, 2, "STRING"],
            [4, -10, 3, 1, 3, "COMBO"],
            [5, 1, 0, -20, 0, "IMAGE"],
            [6, -10, 0, -20, 0, "IMAGE"],
          ],
        },
      ],
    },
  };
}

describe("subgraph expansion", () => {
  it("rewires the outer links through the copied inner nodes", () => {
    const source = workflow([]);
    const { wf } = flattenSubgraphs(source);
    expect(wf.nodes.map((n) => [n.id, n.type])).toEqual([
      [1, "Src"],
      [2, "Sink"],
      [6, "Inner"],
    ]);
    expect(wf.links).toEqual([
      [8, 6, 0, 2, 0, "IMAGE"],
      [9, 1, 0, 6, 0, "IMAGE"],
    ]);
    expect(wf.nodes[0]!.outputs![0]!.links).toEqual([9]);
    expect(wf.nodes[2]!.inputs!.map((i) => i.link)).toEqual([9, null, null, null]);
    expect(wf.nodes[2]!.outputs![0]!.links).toEqual([8]);
    expect(source.nodes).toHaveLength(3);
  });

  it("hands instance values to the first free slot that accepts them", () => {
    const { wf, pending } = flattenSubgraphs(workflow([12, "None", "euler"]));
    expect(pending.map((p) => [p.node.id, p.name, p.value])).toEqual([
      [6, "steps", 12],
      [6, "title", "euler"],
    ]);
    expect(pending[0]!.node).toBe(wf.nodes[2]);
    const converted = flattenSubgraphs(workflow(["7", "x", true]));
    expect(converted.pending.map((p) => p.value)).toEqual([7, "x"]);
  });

  it("a bypassed instance leaves its contents bypassed", () => {
    expect(flattenSubgraphs(workflow([], 4)).wf.nodes[2]!.mode).toBe(4);
  });

  it("wires each leaving link to the inner output of its own slot, also when the slots cross", () => {
    const crossed: UiWorkflow = {
      nodes: [
        {
          id: 5,
          type: "sg",
          outputs: [
            { name: "a", type: "IMAGE", links: [1] },
            { name: "b", type: "MASK", links: [2] },
          ],
        },
        { id: 2, type: "Sink", inputs: [{ name: "images", type: "IMAGE", link: 1 }] },
        { id: 3, type: "Sink", inputs: [{ name: "mask", type: "MASK", link: 2 }] },
      ],
      links: [
        [1, 5, 0, 2, 0, "IMAGE"],
        [2, 5, 1, 3, 0, "MASK"],
      ],
      definitions: {
        subgraphs: [
          {
            id: "sg",
            nodes: [
              {
                id: 1,
                type: "Split",
                outputs: [
                  { name: "MASK", type: "MASK" },
                  { name: "IMAGE", type: "IMAGE" },
                ],
              },
            ],
            links: [
              [3, 1, 1, -20, 0, "IMAGE"],
              [4, 1, 0, -20, 1, "MASK"],
            ],
          },
        ],
      },
    };
    const { wf } = flattenSubgraphs(crossed);
    expect(wf.links).toEqual([
      [1, 6, 1, 2, 0, "IMAGE"],
      [2, 6, 0, 3, 0, "MASK"],
    ]);
  });

  it("stops after 16 expansions", () => {
    const self = workflow([]);
    self.definitions!.subgraphs![0]!.nodes!.push({ id: 2, type: "sg" });
    const { wf } = flattenSubgraphs(self);
    expect(wf.nodes.filter((n) => n.type === "sg")).toHaveLength(1);
    expect(wf.nodes.filter((n) => n.type === "Inner")).toHaveLength(16);
  });
});
