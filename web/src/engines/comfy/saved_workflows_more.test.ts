import { describe, expect, it } from "vitest";
import { flattenSubgraphs } from "../../presets/flatten_subgraphs";
import {
  fixtureNames,
  HAVE_FIXTURES,
  mergedInfo,
  moreFixture,
  MORE_FIXTURES,
  referencePrompt,
  uiWorkflow,
} from "./fixtures.test_support";
import { promptShape } from "./prompt_shape.test_support";
import { toApiPrompt } from "./to_api_prompt";
import type { NodeInfo, NodeInfoLookup } from "./types";

type Ref = ReturnType<typeof referencePrompt>;

/** Inputs of front-end-only widgets: their values come from the live editor, and the engine ignores them. */
const EDITOR_ONLY: Record<string, string[]> = {
  Load3D: ["clear", "upload 3d model", "upload extra resources", "image"],
  Preview3D: ["image"],
  LoadAudio: ["audioUI"],
  LoadImageOutput: ["refresh"],
};

/** Legacy group nodes are an old editor extension, not subgraphs: the engine does not know their types. */
const DECLINED = /^groupnodes__/;

function withoutEditorOnly(prompt: Ref, ignored: Record<string, string[]> = {}): Ref {
  const out: Ref = structuredClone(prompt);
  for (const [id, node] of Object.entries(out)) {
    for (const name of [...(EDITOR_ONLY[node.class_type] ?? []), ...(ignored[id] ?? [])]) delete node.inputs[name];
  }
  return out;
}

/** Nodes that feed no output node may be pruned by a converter: the reference is pruned alike. */
function pruned(prompt: Ref, infos: Record<string, NodeInfo>): Ref {
  const reached = new Set<string>();
  const stack = Object.keys(prompt).filter((id) => infos[prompt[id]!.class_type]?.output_node === true);
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (reached.has(id) || !(id in prompt)) continue;
    reached.add(id);
    for (const v of Object.values(prompt[id]!.inputs))
      if (Array.isArray(v) && typeof v[0] === "string") stack.push(v[0]);
  }
  if (reached.size === 0) return prompt;
  return Object.fromEntries(Object.entries(prompt).filter(([id]) => reached.has(id)));
}

describe.skipIf(!HAVE_FIXTURES)("conversion of the further workflows saved by the engine's editor", () => {
  const infos: Record<string, NodeInfo> = HAVE_FIXTURES
    ? { ...mergedInfo(), ...moreFixture<Record<string, NodeInfo>>("object_info.devtools.json") }
    : {};
  const lookup: NodeInfoLookup = async (type) => infos[type];
  const ignore = HAVE_FIXTURES ? moreFixture<Record<string, Record<string, string[]>>>("ignore.json") : {};

  it("covers all 81 saved workflows", () => {
    expect(fixtureNames(MORE_FIXTURES)).toHaveLength(81);
  });

  it.each(fixtureNames(MORE_FIXTURES))("%s", async (name) => {
    const { wf } = flattenSubgraphs(uiWorkflow(name, MORE_FIXTURES));
    if (DECLINED.test(name)) {
      await expect(toApiPrompt(wf, lookup)).rejects.toThrow(/^Unknown node type workflow[>/]/);
      return;
    }
    const ours = withoutEditorOnly(await toApiPrompt(wf, lookup), ignore[name]);
    const ref = pruned(withoutEditorOnly(referencePrompt(name, MORE_FIXTURES), ignore[name]), infos);
    expect(promptShape(ours), name).toEqual(promptShape(ref));
  });
});
