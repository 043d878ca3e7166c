import { describe, expect, it } from "vitest";
import { makeNode } from "./graph_model";
import { nodeNames } from "./node_names";

describe("node names", () => {
  it.each([
    [["blur"], ["Blur"]],
    [
      ["blur", "generate", "blur"],
      ["Blur 1", "Generate", "Blur 2"],
    ],
    [
      ["upscale", "upscale", "upscale"],
      ["RTX Upscale 1", "RTX Upscale 2", "RTX Upscale 3"],
    ],
    [["mystery"], ["mystery"]],
  ])("%j are called %j, in creation order", (types, names) => {
    const nodes = types.map((t) => makeNode(t, 0, 0));
    const called = nodeNames(nodes);
    expect(nodes.map((n) => called.get(n.id))).toEqual(names);
  });
});
