// Turns a workflow in the editor's format (subgraphs already expanded) into the prompt the engine executes.
import { scalarText } from "../../core/scalar_text";
import { alignWidgetValues, comboOptions, listNodeInputs, specOptions } from "./node_inputs";
import { nodeInfo } from "./node_info";
import {
  MODE_BYPASSED,
  MODE_MUTED,
  normalizeLink,
  VIRTUAL_NODE_TYPES,
  type ApiLink,
  type ApiPrompt,
  type InputSpec,
  type LinkArray,
  type NodeInfo,
  type NodeInfoLookup,
  type UiNode,
  type WorkflowGraph,
} from "./types";
import { isRecord } from "../../core/is_record";
import { HostFailure } from "../../host/bridge";

/** Chains longer than this (through reroutes, Set/Get pairs and bypassed nodes) count as broken. */
const MAX_HOPS = 20;

type Resolved = { link: ApiLink } | { value: unknown } | undefined;

function firstWidgetValue(node: UiNode): unknown {
  const wv = node.widgets_values;
  if (Array.isArray(wv)) return wv[0];
  if (isRecord(wv)) return Object.values(wv)[0];
  return undefined;
}

function widgetName(node: UiNode): string {
  return scalarText(firstWidgetValue(node));
}

function firstLinkedInput(node: UiNode, type?: string): number | undefined {
  const input = (node.inputs ?? []).find((i) => i.link != null && (type === undefined || i.type === type));
  return input?.link ?? undefined;
}

class LinkResolver {
  private readonly nodes = new Map<string, UiNode>();
  private readonly links = new Map<number, LinkArray>();
  private readonly setNodes = new Map<string, UiNode>();

  constructor(wf: WorkflowGraph) {
    for (const node of wf.nodes) {
      this.nodes.set(String(node.id), node);
      if (node.type === "SetNode") this.setNodes.set(widgetName(node), node);
    }
    for (const link of wf.links ?? []) {
      const l = normalizeLink(link);
      this.links.set(l[0], l);
    }
  }

  resolve(linkId: number | null | undefined, hops = 0): Resolved {
    if (linkId == null || hops > MAX_HOPS) return undefined;
    const link = this.links.get(linkId);
    if (!link) return undefined;
    const origin = this.nodes.get(String(link[1]));
    if (!origin) return undefined;
    if (origin.type === "PrimitiveNode") {
      const v = firstWidgetValue(origin);
      return v === undefined ? undefined : { value: v };
    }
    if (origin.type === "Reroute" || origin.type === "SetNode") {
      return this.resolve(firstLinkedInput(origin), hops + 1);
    }
    if (origin.type === "GetNode") {
      const set = this.setNodes.get(widgetName(origin));
      return set ? this.resolve(firstLinkedInput(set), hops + 1) : undefined;
    }
    if (origin.mode === MODE_BYPASSED) {
      const type = origin.outputs?.[link[2]]?.type ?? link[5];
      return this.resolve(firstLinkedInput(origin, type), hops + 1);
    }
    if (origin.mode === MODE_MUTED) return undefined;
    return { link: [String(origin.id), link[2]] };
  }
}

function storeResolved(inputs: Record<string, unknown>, name: string, r: Resolved): boolean {
  if (r === undefined) return false;
  inputs[name] = "link" in r ? r.link : r.value;
  return true;
}

/** A combo's value when nothing usable was saved: its default, else its first choice, as the editor loads it. */
function comboFallback(spec: InputSpec, saved: unknown, wasSaved: boolean): unknown {
  const choices = comboOptions(spec);
  if (!choices || choices.length === 0) return undefined;
  const options = specOptions(spec);
  if (!wasSaved && options && "default" in options) return options.default;
  return choices[0];
}

function convertNode(node: UiNode, info: NodeInfo, resolver: LinkResolver): Record<string, unknown> {
  const inputs: Record<string, unknown> = {};
  const wv = node.widgets_values;
  const byName = isRecord(wv) ? wv : null;
  const list = byName ? [] : alignWidgetValues(info, Array.isArray(wv) ? [...wv] : [], node);
  for (const listed of listNodeInputs(info, list, node)) {
    const linked = (node.inputs ?? []).find((i) => i.name === listed.name && i.link != null);
    if (linked && storeResolved(inputs, listed.name, resolver.resolve(linked.link))) continue;
    if (!listed.widget) continue;
    const wasSaved = byName ? listed.name in byName : listed.slot !== null && listed.slot < list.length;
    const saved = byName ? byName[listed.name] : wasSaved ? list[listed.slot!] : undefined;
    if (wasSaved && saved !== null) {
      inputs[listed.name] = saved;
      continue;
    }
    const combo = comboFallback(listed.spec, saved, wasSaved);
    if (combo !== undefined) inputs[listed.name] = combo;
    else if (wasSaved) inputs[listed.name] = saved;
    else if (!byName && !linked) {
      const options = specOptions(listed.spec);
      if (options && "default" in options) inputs[listed.name] = options.default;
    }
  }
  for (const input of node.inputs ?? []) {
    if (input.link == null || input.name in inputs) continue;
    storeResolved(inputs, input.name, resolver.resolve(input.link));
  }
  return inputs;
}

function isLinkTo(value: unknown, prompt: ApiPrompt): value is ApiLink {
  return Array.isArray(value) && value.length === 2 && typeof value[0] === "string" && value[0] in prompt;
}

function dropDanglingLinks(prompt: ApiPrompt): void {
  for (const node of Object.values(prompt)) {
    for (const [name, v] of Object.entries(node.inputs)) {
      if (Array.isArray(v) && v.length === 2 && typeof v[0] === "string" && !(v[0] in prompt)) {
        delete node.inputs[name];
      }
    }
  }
}

/** Keeps only the nodes that feed an output node; a prompt without output nodes is left whole. */
function pruneToOutputs(prompt: ApiPrompt, infos: Map<string, NodeInfo>): void {
  const reached = new Set<string>();
  const stack = Object.keys(prompt).filter((id) => infos.get(prompt[id]!.class_type)?.output_node === true);
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (reached.has(id)) continue;
    reached.add(id);
    for (const v of Object.values(prompt[id]!.inputs)) {
      if (isLinkTo(v, prompt)) stack.push(v[0]);
    }
  }
  if (reached.size === 0) return;
  for (const id of Object.keys(prompt)) if (!reached.has(id)) delete prompt[id];
}

export async function toApiPrompt(wf: WorkflowGraph, lookup: NodeInfoLookup = nodeInfo): Promise<ApiPrompt> {
  const resolver = new LinkResolver(wf);
  const infos = new Map<string, NodeInfo>();
  const prompt: ApiPrompt = {};
  for (const node of wf.nodes) {
    if (node.mode === MODE_MUTED || node.mode === MODE_BYPASSED || VIRTUAL_NODE_TYPES.has(node.type)) continue;
    const info = await lookup(node.type);
    if (!info) throw new HostFailure(`Unknown node type ${node.type}`, "unsupported");
    infos.set(node.type, info);
    prompt[String(node.id)] = {
      class_type: node.type,
      inputs: convertNode(node, info, resolver),
      _meta: { title: node.title || node.type },
    };
  }
  dropDanglingLinks(prompt);
  pruneToOutputs(prompt, infos);
  return prompt;
}
