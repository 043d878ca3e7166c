import { describe, expect, it } from "vitest";
import { HAVE_FIXTURES, mergedLookup, uiWorkflow } from "../engines/comfy/fixtures.test_support";
import { exposedControls } from "./exposed_controls";
import { GraphBuilder, testLookup } from "./graph_builder.test_support";
import { usesPaidCloudNodes } from "./paid_nodes";

describe.skipIf(!HAVE_FIXTURES)("exposed controls", () => {
  it("lists the sampler and latent settings of the default workflow, skipping the given nodes", async () => {
    const controls = await exposedControls(uiWorkflow("default"), new Set(["5"]), mergedLookup);
    expect(controls.map((c) => [c.key, c.kind, c.value])).toEqual([
      ["3:steps", "int", 20],
      ["3:cfg", "float", 8],
      ["3:sampler_name", "combo", "euler"],
      ["3:scheduler", "combo", "normal"],
      ["3:denoise", "float", 1],
    ]);
    expect(controls[0]).toMatchObject({ nodeId: 3, name: "steps", label: "KSampler", min: 1, max: 10000, step: 1 });
    expect(controls[1]!.step).toBe(0.1);
    expect(controls[2]!.options).toContain("dpmpp_2m");
  });

  it("leaves out loaders other than LoRA loaders, savers, linked and inactive inputs", async () => {
    const g = new GraphBuilder()
      .add(1, "LoraLoader", { title: "Style", widgets_values: ["a.safetensors", 0.8, 1] })
      .add(2, "CheckpointLoaderSimple", { widgets_values: ["m.safetensors"] })
      .add(3, "KSampler", { mode: 4, widgets_values: [1, "fixed", 20, 8, "euler", "normal", 1] })
      .add(4, "KSampler", { widgets_values: [1, "fixed", 20, 8, "euler", "normal", 1] })
      .add(5, "PrimitiveInt", { widgets_values: [12] })
      .link(5, 0, 4, "steps", "INT");
    const controls = await exposedControls(g.wf, new Set(), testLookup);
    expect(controls.map((c) => c.key)).toEqual([
      "1:strength_model",
      "1:strength_clip",
      "4:cfg",
      "4:sampler_name",
      "4:scheduler",
      "4:denoise",
    ]);
    expect(controls[0]).toMatchObject({ label: "Style", kind: "float", value: 0.8, step: 0.01 });
  });

  it("names the paid cloud node types of active nodes once each", async () => {
    const g = new GraphBuilder()
      .add(1, "PaidVideo")
      .add(2, "KSampler")
      .add(3, "PaidVideo")
      .add(4, "OpenAIDalle3", { mode: 2 })
      .add(5, "IdeogramV3");
    expect(await usesPaidCloudNodes(g.wf, testLookup)).toEqual(["PaidVideo", "IdeogramV3"]);
  });
});
