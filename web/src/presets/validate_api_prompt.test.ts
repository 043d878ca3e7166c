import { describe, expect, it } from "vitest";
import { HAVE_FIXTURES, mergedLookup, uiWorkflow } from "../engines/comfy/fixtures.test_support";
import { toApiPrompt } from "../engines/comfy/to_api_prompt";
import { validateApiPrompt } from "./validate_api_prompt";

describe.skipIf(!HAVE_FIXTURES)("prompt validation", () => {
  it("the default workflow converts to a prompt without problems", async () => {
    expect(await validateApiPrompt(await toApiPrompt(uiWorkflow("default"), mergedLookup), mergedLookup)).toEqual([]);
  });

  it("reports each kind of problem against the node's title", async () => {
    const prompt = await toApiPrompt(uiWorkflow("default"), mergedLookup);
    delete prompt["3"]!.inputs.model;
    prompt["3"]!.inputs.steps = 0;
    prompt["3"]!.inputs.cfg = Number.NaN;
    prompt["3"]!.inputs.sampler_name = "warp";
    delete prompt["5"]!.inputs.width;
    prompt["5"]!.inputs.batch_size = 1.5;
    prompt["10"] = { class_type: "Gone", inputs: {}, _meta: { title: "" } };
    prompt["11"] = { class_type: "LoadImage", inputs: { image: "upload.png" }, _meta: { title: "Source" } };
    expect(await validateApiPrompt(prompt, mergedLookup)).toEqual([
      { node: "KSampler", problem: 'input "model" not connected' },
      { node: "KSampler", problem: "value 0 outside allowed range (steps)" },
      { node: "KSampler", problem: "value NaN outside allowed range (cfg)" },
      { node: "KSampler", problem: '"warp" not found (sampler_name)', kind: "not_found" },
      { node: "EmptyLatentImage", problem: 'value "width" missing' },
      { node: "EmptyLatentImage", problem: "value 1.5 outside allowed range (batch_size)" },
      { node: "Gone", problem: "node type not installed" },
    ]);
  });

  it("an empty prompt has no executable output", async () => {
    expect(await validateApiPrompt({}, mergedLookup)).toEqual([
      { node: "Workflow", problem: "no executable output nodes" },
    ]);
  });
});
