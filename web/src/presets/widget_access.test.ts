import { describe, expect, it } from "vitest";
import { HAVE_FIXTURES } from "../engines/comfy/fixtures.test_support";
import type { UiNode } from "../engines/comfy/types";
import { testLookup } from "./graph_builder.test_support";
import { getWidgetValue, setWidgetValue, widgetIndex } from "./widget_access";

const sampler = (values: unknown[] | Record<string, unknown>): UiNode => ({
  id: 3,
  type: "KSampler",
  widgets_values: values,
});

describe.skipIf(!HAVE_FIXTURES)("widget access", () => {
  it.each([
    ["seed", 0],
    ["steps", 2],
    ["cfg", 3],
    ["denoise", 6],
    ["model", -1],
  ])("KSampler %s sits at %i (seed takes two places)", async (name, at) => {
    expect(await widgetIndex(sampler([1, "fixed", 20, 8, "euler", "normal", 1]), name, testLookup)).toBe(at);
  });

  it("reads and writes list values, aligning an over-long list in place", async () => {
    const node = sampler(["junk", 1, "fixed", 20, 8, "euler", "normal", 1]);
    expect(await getWidgetValue(node, "sampler_name", testLookup)).toBe("euler");
    expect(node.widgets_values).toEqual([1, "fixed", 20, 8, "euler", "normal", 1]);
    expect(await setWidgetValue(node, "noise_seed", 5, testLookup)).toBe(false);
    expect(await setWidgetValue(node, "steps", 30, testLookup)).toBe(true);
    expect(node.widgets_values).toEqual([1, "fixed", 30, 8, "euler", "normal", 1]);
  });

  it("writes by name into a keyed record; unknown types are not written", async () => {
    const keyed = sampler({ steps: 20 });
    expect(await setWidgetValue(keyed, "cfg", 4, testLookup)).toBe(true);
    expect(await getWidgetValue(keyed, "cfg", testLookup)).toBe(4);
    const unknown: UiNode = { id: 1, type: "Nope", widgets_values: [1] };
    expect(await setWidgetValue(unknown, "x", 2, testLookup)).toBe(false);
    expect(await getWidgetValue(unknown, "x", testLookup)).toBeUndefined();
  });

  it("names dynamic-combo children parent.child and grows the list to reach them", async () => {
    const node: UiNode = { id: 9, type: "ReferenceMultiLatent" };
    expect(await widgetIndex(node, "resolution.megapixels", testLookup)).toBe(1);
    expect(await setWidgetValue(node, "resolution.megapixels", 0.5, testLookup)).toBe(true);
    expect(node.widgets_values).toEqual([null, 0.5]);
  });
});
