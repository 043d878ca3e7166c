import { describe, expect, it } from "vitest";
import { readWorkflowText } from "./workflow_shape";

const node = (id: number, type = "KSampler") => ({ id, type, inputs: [], outputs: [] });
const sound = { nodes: [node(1), node(2)], links: [[5, 1, 0, 2, 0, "LATENT"]] };

describe("reading a workflow file", () => {
  it.each<[string, string, string]>([
    ["text that is not JSON", "{ nodes: [", "it is not JSON: it breaks off at line 1, column 3"],
    ["a list instead of a workflow", "[1, 2]", "it is not a workflow: it holds no record"],
    ["nodes that are not a list", JSON.stringify({ nodes: { 1: node(1) } }), "its nodes are not a list"],
    ["no nodes", JSON.stringify({ nodes: [] }), "it holds no nodes"],
    ["a null among the nodes", JSON.stringify({ nodes: [node(1), null] }), "node 2 is not a record"],
    ["a node without an id", JSON.stringify({ nodes: [{ type: "KSampler" }] }), "node 1 has no id"],
    ["a node whose type is a number", JSON.stringify({ nodes: [{ id: 3, type: 7 }] }), "node 3 has no type"],
    [
      "inputs that are not records",
      JSON.stringify({ nodes: [{ ...node(4), inputs: [null] }] }),
      "node 4: its inputs are not a list of records",
    ],
    [
      "a link to a node that is not there",
      JSON.stringify({ ...sound, links: [[9, 1, 0, 77, 0, "LATENT"]] }),
      "link 9 names node 77, which the workflow does not hold",
    ],
    [
      "a link record from a node that is not there",
      JSON.stringify({ ...sound, links: [{ id: 4, origin_id: 66, origin_slot: 0, target_id: 2, target_slot: 0 }] }),
      "link 4 names node 66, which the workflow does not hold",
    ],
    ["a link that is neither form", JSON.stringify({ ...sound, links: ["1-2"] }), "link 1 is not a link"],
    [
      "a subgraph holding itself through another",
      JSON.stringify({
        ...sound,
        definitions: {
          subgraphs: [
            { id: "outer", nodes: [node(1, "inner")] },
            { id: "inner", nodes: [node(1, "outer")] },
          ],
        },
      }),
      "its subgraph outer holds itself",
    ],
  ])("refuses %s in one line", (_name, text, refusal) => {
    expect(readWorkflowText(text)).toEqual({ refusal });
  });

  it("takes a sound workflow, subgraphs that nest without a loop included", () => {
    const tree = {
      ...sound,
      definitions: {
        subgraphs: [
          { id: "a", nodes: [node(1, "b")] },
          { id: "b", nodes: [node(1)] },
        ],
      },
    };
    expect(readWorkflowText(JSON.stringify(tree))).toEqual({ tree });
  });
});
