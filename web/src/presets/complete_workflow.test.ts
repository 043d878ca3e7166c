import { describe, expect, it } from "vitest";
import { HAVE_FIXTURES } from "../engines/comfy/fixtures.test_support";
import { addMissingLoaders, addMissingSavers } from "./complete_workflow";
import { GraphBuilder, testLookup } from "./graph_builder.test_support";

describe.skipIf(!HAVE_FIXTURES)("added loaders", () => {
  it("gives each open required image or mask input a loader titled after the node and input", async () => {
    const g = new GraphBuilder()
      .add(4, "SetLatentNoiseMask", {
        title: "Inpaint - area",
        inputs: [
          { name: "samples", type: "LATENT", link: null },
          { name: "mask", type: "MASK", link: null },
        ],
      })
      .add(7, "ImageScale", { inputs: [{ name: "image", type: "IMAGE", link: null }] })
      .add(8, "ImageScale", { mode: 4, inputs: [{ name: "image", type: "IMAGE", link: null }] });
    expect(await addMissingLoaders(g.wf, testLookup)).toBe(2);
    const [mask, image] = g.wf.nodes.slice(3);
    expect(mask).toMatchObject({
      id: 9,
      type: "LoadImage",
      title: "Inpaint · mask (PNG with alpha)",
      widgets_values: ["", "image"],
    });
    expect(image).toMatchObject({ id: 10, title: "ImageScale · image" });
    expect(g.wf.links).toEqual([
      [1, 9, 1, 4, 1, "MASK"],
      [2, 10, 0, 7, 0, "IMAGE"],
    ]);
    expect(mask!.outputs![1]!.links).toEqual([1]);
    expect(g.node(7).inputs![0]!.link).toBe(2);
  });
});

describe.skipIf(!HAVE_FIXTURES)("added savers", () => {
  it("saves every open image or video output when the workflow has no output node", async () => {
    const g = new GraphBuilder()
      .add(1, "LoadImage", { outputs: [{ name: "IMAGE", type: "IMAGE", links: [] }] })
      .add(2, "VAEDecode", {
        title: "Decode the final frames of the shot",
        outputs: [{ name: "IMAGE", type: "IMAGE", links: [] }],
      })
      .add(3, "CreateVideo", { outputs: [{ name: "VIDEO", type: "VIDEO", links: null }] });
    expect(await addMissingSavers(g.wf, "My Clip", testLookup)).toBe(2);
    expect(g.wf.nodes.slice(3)).toMatchObject([
      { id: 4, type: "SaveImage", title: "Save · Decode the final frames of the", widgets_values: ["Zorv/My Clip"] },
      { id: 5, type: "SaveVideo", title: "Save · CreateVideo", widgets_values: ["video/My Clip", "auto", "auto"] },
    ]);
    expect(g.wf.links).toEqual([
      [1, 2, 0, 4, 0, "IMAGE"],
      [2, 3, 0, 5, 0, "VIDEO"],
    ]);
  });

  it("adds nothing when an active output node exists", async () => {
    const g = new GraphBuilder()
      .add(2, "VAEDecode", { outputs: [{ name: "IMAGE", type: "IMAGE", links: [] }] })
      .add(3, "PreviewImage");
    expect(await addMissingSavers(g.wf, "x", testLookup)).toBe(0);
  });
});
