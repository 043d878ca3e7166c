// The engine's paid cloud nodes: workflows that use them are not offered as presets.
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { isActive, type NodeInfoLookup, type WorkflowGraph } from "../engines/comfy/types";

export async function usesPaidCloudNodes(
  wf: WorkflowGraph,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<string[]> {
  const paid: string[] = [];
  for (const type of new Set(wf.nodes.filter(isActive).map((n) => n.type))) {
    const info = await lookup(type);
    if (typeof info?.python_module === "string" && info.python_module.startsWith("comfy_api_nodes")) paid.push(type);
  }
  return paid;
}
