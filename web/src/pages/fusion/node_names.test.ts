import { describe, expect, it } from "vitest";
import { makeNode } from "./graph_model";
import { nodeName } from "./node_names";

describe("node names", () => {
  it.each([
    ["blur", 1, "Blur 1"],
    ["upscale", 166, "RTX Upscale 166"],
    ["mystery", 2, "mystery 2"],
  ])("a %s numbered %d is called %j", (type, number, name) => {
    expect(nodeName(makeNode(type, 0, 0, {}, number))).toBe(name);
  });
});
