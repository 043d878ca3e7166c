// Gives a loaded workflow what the studio needs around it: a loader per open image input, a saver per open result.
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { isActive, type LinkArray, type NodeInfoLookup, type UiNode } from "../engines/comfy/types";
import type { FlatWorkflow } from "./flatten_subgraphs";

function nextIds(wf: FlatWorkflow): { node: () => number; link: () => number } {
  let node = Math.max(0, ...wf.nodes.map((n) => (typeof n.id === "number" ? n.id : 0))) + 1;
  let link = Math.max(0, ...wf.links.map((l) => l[0])) + 1;
  return { node: () => node++, link: () => link++ };
}

function connect(wf: FlatWorkflow, id: number, from: UiNode, slot: number, to: UiNode, toSlot: number, type: string) {
  const link: LinkArray = [id, from.id, slot, to.id, toSlot, type];
  wf.links.push(link);
  const output = from.outputs?.[slot];
  if (output) output.links = [...(output.links ?? []), id];
  const input = to.inputs?.[toSlot];
  if (input) input.link = id;
}

/** "KSampler (Advanced) - v2" gives "KSampler". */
function shortTitle(node: UiNode): string {
  return (node.title || node.type).replace(/\s*[-—:(].*$/s, "");
}

export async function addMissingLoaders(wf: FlatWorkflow, lookup: NodeInfoLookup = nodeInfoOrNone): Promise<number> {
  const ids = nextIds(wf);
  let added = 0;
  for (const node of [...wf.nodes]) {
    if (!isActive(node)) continue;
    const info = await lookup(node.type);
    if (!info) continue;
    for (const [slot, input] of (node.inputs ?? []).entries()) {
      if (input.link != null || (input.type !== "IMAGE" && input.type !== "MASK")) continue;
      const spec = info.input?.required?.[input.name];
      if (!Array.isArray(spec) || spec[0] !== input.type) continue;
      const mask = input.type === "MASK";
      const loader: UiNode = {
        id: ids.node(),
        type: "LoadImage",
        mode: 0,
        title: `${shortTitle(node)} · ${input.name.replace(/_/g, " ")}${mask ? " (PNG with alpha)" : ""}`,
        inputs: [],
        outputs: [
          { name: "IMAGE", type: "IMAGE", links: [] },
          { name: "MASK", type: "MASK", links: [] },
        ],
        widgets_values: ["", "image"],
      };
      wf.nodes.push(loader);
      connect(wf, ids.link(), loader, mask ? 1 : 0, node, slot, input.type);
      added++;
    }
  }
  return added;
}

export async function addMissingSavers(
  wf: FlatWorkflow,
  name: string,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<number> {
  const active = wf.nodes.filter(isActive);
  for (const node of active) if ((await lookup(node.type))?.output_node === true) return 0;
  const ids = nextIds(wf);
  let added = 0;
  for (const node of active) {
    if (node.type === "LoadImage") continue;
    for (const [slot, output] of (node.outputs ?? []).entries()) {
      if ((output.links ?? []).length > 0 || (output.type !== "IMAGE" && output.type !== "VIDEO")) continue;
      const image = output.type === "IMAGE";
      const saver: UiNode = {
        id: ids.node(),
        type: image ? "SaveImage" : "SaveVideo",
        mode: 0,
        title: `Save · ${(node.title || node.type).slice(0, 30)}`,
        inputs: [image ? { name: "images", type: "IMAGE", link: null } : { name: "video", type: "VIDEO", link: null }],
        outputs: [],
        widgets_values: image ? [`Zorv/${name}`] : [`video/${name}`, "auto", "auto"],
      };
      wf.nodes.push(saver);
      connect(wf, ids.link(), node, slot, saver, 0, output.type);
      added++;
    }
  }
  return added;
}
