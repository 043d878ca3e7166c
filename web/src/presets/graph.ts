// Small lookups over a flattened workflow's nodes and links.
import type { NodeInfo, UiInput, UiNode, WorkflowGraph } from "../engines/comfy/types";
import { normalizeLink } from "../engines/comfy/types";

export function findNode(wf: WorkflowGraph, id: UiNode["id"]): UiNode | undefined {
  return wf.nodes.find((n) => String(n.id) === String(id));
}

export function linkedInput(node: UiNode, name: string): UiInput | undefined {
  return (node.inputs ?? []).find((i) => i.name === name && i.link != null);
}

/** The node at the other end of an input's link. */
export function linkedSource(wf: WorkflowGraph, input: UiInput | undefined): UiNode | undefined {
  if (input?.link == null) return undefined;
  const link = wf.links.map(normalizeLink).find((l) => l[0] === input.link);
  return link ? findNode(wf, link[1]) : undefined;
}

export function inputSpecs(info: NodeInfo): [string, unknown[]][] {
  const all = { ...(info.input?.optional ?? {}), ...(info.input?.required ?? {}) };
  const order = [...Object.keys(info.input?.required ?? {}), ...Object.keys(info.input?.optional ?? {})];
  return [...new Set(order)].map((name) => [name, all[name] as unknown[]]);
}

export function hasStringInput(info: NodeInfo | undefined, name: string): boolean {
  const spec = info?.input?.required?.[name] ?? info?.input?.optional?.[name];
  return Array.isArray(spec) && spec[0] === "STRING";
}

export function containsAny(text: string | undefined, words: readonly string[]): boolean {
  const lower = (text ?? "").toLowerCase();
  return words.some((w) => lower.includes(w.toLowerCase()));
}
