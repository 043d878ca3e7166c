// Finding the widget that really holds a prompt's text, possibly several nodes upstream.
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import type { NodeInfoLookup, UiNode, WorkflowGraph } from "../engines/comfy/types";
import { hasStringInput, linkedInput, linkedSource } from "./graph";

const MAX_HOPS = 4;
const TEXT_WIDGETS = ["value", "text", "string", "prompt"];

export interface TextSource {
  node: UiNode;
  widget: string;
}

export async function promptInputName(node: UiNode, lookup: NodeInfoLookup = nodeInfoOrNone): Promise<string> {
  const info = await lookup(node.type);
  if (hasStringInput(info, "text")) return "text";
  if (hasStringInput(info, "prompt")) return "prompt";
  return "text";
}

export async function followStringSource(
  wf: WorkflowGraph,
  node: UiNode,
  inputName: string,
  lookup: NodeInfoLookup = nodeInfoOrNone,
  hop = 0,
): Promise<TextSource | undefined> {
  const input = linkedInput(node, inputName);
  if (!input || hop > MAX_HOPS) return undefined;
  const origin = linkedSource(wf, input);
  if (!origin) return undefined;
  if (origin.type === "Reroute") {
    return followStringSource(wf, origin, origin.inputs?.[0]?.name ?? "", lookup, hop + 1);
  }
  const info = await lookup(origin.type);
  const widget = TEXT_WIDGETS.find((name) => hasStringInput(info, name));
  if (!widget) return undefined;
  return (await followStringSource(wf, origin, widget, lookup, hop + 1)) ?? { node: origin, widget };
}
