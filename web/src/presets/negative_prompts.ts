// The negative prompts of a workflow: every active text encoder that is not the prompt.
import { scalarText } from "../core/scalar_text";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { isActive, type NodeInfoLookup, type UiNode, type WorkflowGraph } from "../engines/comfy/types";
import type { PendingValue } from "./flatten_subgraphs";
import { followStringSource, promptInputName } from "./prompt_lookup";
import type { NegativePrompt } from "./preset_types";
import { getWidgetValue } from "./widget_access";

const sameNode = (a: UiNode | undefined, b: UiNode | undefined) => !!a && !!b && String(a.id) === String(b.id);

export function negativePromptNodes(wf: WorkflowGraph, prompt: UiNode | undefined): UiNode[] {
  return wf.nodes.filter((n) => isActive(n) && n.type.toLowerCase().includes("textencode") && !sameNode(n, prompt));
}

export async function discoverNegativePrompts(
  wf: WorkflowGraph,
  prompt: UiNode | undefined,
  pending: readonly PendingValue[],
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<NegativePrompt[]> {
  const found: NegativePrompt[] = [];
  for (const candidate of negativePromptNodes(wf, prompt)) {
    const name = await promptInputName(candidate, lookup);
    const source = await followStringSource(wf, candidate, name, lookup);
    const node = source?.node ?? candidate;
    const widget = source?.widget ?? name;
    if (sameNode(node, prompt)) continue;
    const held = pending.find((p) => sameNode(p.node, node) && p.name === widget)?.value;
    const value = typeof held === "string" ? held : await getWidgetValue(node, widget, lookup);
    found.push({
      id: node.id,
      label: candidate.title || node.title || "Negative prompt",
      text: scalarText(value),
      widget,
    });
  }
  return found;
}
