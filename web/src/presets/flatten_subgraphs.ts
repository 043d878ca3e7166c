// Expands subgraph instances into plain nodes so that everything downstream sees one flat graph.
import {
  isActive,
  normalizeLink,
  type LinkArray,
  type NodeId,
  type SubgraphDefinition,
  type UiNode,
  type UiWorkflow,
} from "../engines/comfy/types";

/** A widget value that a subgraph instance held for one of its inner nodes. */
export interface PendingValue {
  node: UiNode;
  name: string;
  value: unknown;
}

export interface FlatWorkflow {
  nodes: UiNode[];
  links: LinkArray[];
}

const SUBGRAPH_IN = -10;
const SUBGRAPH_OUT = -20;
const MAX_EXPANSIONS = 16;
const PLAIN_WIDGET_TYPES = new Set(["STRING", "INT", "FLOAT", "BOOLEAN", "COMBO"]);

function sameId(a: NodeId, b: NodeId): boolean {
  return String(a) === String(b);
}

function nextId(values: NodeId[]): number {
  let max = 0;
  for (const v of values) if (typeof v === "number" && v > max) max = v;
  return max + 1;
}

function readsAsNumber(text: string): boolean {
  return text.trim() !== "" && Number.isFinite(Number(text));
}

function accepts(type: string, v: unknown): boolean {
  if (v === undefined || v === null || v === "None") return false;
  if (type === "STRING" || type === "COMBO") return typeof v === "string";
  if (type === "BOOLEAN") return typeof v === "boolean" || ["True", "False", "true", "false"].includes(v as string);
  if (type === "INT" || type === "FLOAT") return typeof v === "number" || (typeof v === "string" && readsAsNumber(v));
  return true;
}

function convert(type: string, v: unknown): unknown {
  if (typeof v !== "string" || type === "STRING" || type === "COMBO") return v;
  if (type === "BOOLEAN") return v.toLowerCase() === "true";
  return readsAsNumber(v) ? Number(v) : v;
}

interface Slot {
  type: string;
  targets: { node: UiNode; name: string }[];
  taken: boolean;
}

class Expander {
  readonly pending: PendingValue[] = [];
  private nextNode: number;
  private nextLink: number;

  constructor(
    private nodes: UiNode[],
    private links: LinkArray[],
  ) {
    this.nextNode = nextId(nodes.map((n) => n.id));
    this.nextLink = nextId(links.map((l) => l[0]));
  }

  result(): FlatWorkflow {
    return { nodes: this.nodes, links: this.links };
  }

  expand(instance: UiNode, def: SubgraphDefinition): void {
    const idMap = new Map<string, number>();
    const copies: UiNode[] = (def.nodes ?? []).map((n) => {
      const id = this.nextNode++;
      idMap.set(String(n.id), id);
      const copy = { ...structuredClone(n), id };
      // A muted or bypassed instance keeps its contents muted or bypassed once they stand alone.
      if (!isActive(instance) && isActive(copy)) copy.mode = instance.mode;
      return copy;
    });
    const copyOf = (old: NodeId): UiNode | undefined => copies.find((c) => c.id === idMap.get(String(old)));
    const innerLinks = (def.links ?? []).map(normalizeLink);
    const renumbered = new Map<number, number>();
    const added: LinkArray[] = [];
    const removed = new Set<number>();
    const leaving = this.links.filter((l) => sameId(l[1], instance.id));
    // Leaving links are rewritten in place: match them by the slot they left the instance from.
    const leftFrom = new Map(leaving.map((l) => [l, l[2]]));
    const newLink = (origin: NodeId, slot: number, target: NodeId, tslot: number, type: string): LinkArray => {
      const l: LinkArray = [this.nextLink++, origin, slot, target, tslot, type];
      added.push(l);
      return l;
    };

    for (const [id, origin, oslot, target, tslot, type] of innerLinks) {
      if (origin === SUBGRAPH_IN && target === SUBGRAPH_OUT) continue;
      if (origin === SUBGRAPH_IN) {
        const name = def.inputs?.[oslot]?.name;
        const entry = (instance.inputs ?? []).find((i) => i.name === name);
        const outer = this.links.find((l) => l[0] === entry?.link && sameId(l[3], instance.id));
        if (!outer) continue;
        const made = newLink(outer[1], outer[2], idMap.get(String(target))!, tslot, type);
        renumbered.set(id, made[0]);
        removed.add(outer[0]);
        this.replaceOutputLink(outer, made[0]);
      } else if (target === SUBGRAPH_OUT) {
        for (const l of leaving) {
          if (leftFrom.get(l) !== tslot) continue;
          l[1] = idMap.get(String(origin)) ?? l[1];
          l[2] = oslot;
        }
      } else {
        const made = newLink(idMap.get(String(origin))!, oslot, idMap.get(String(target))!, tslot, type);
        renumbered.set(id, made[0]);
      }
    }

    for (const copy of copies) {
      for (const input of copy.inputs ?? []) {
        if (input.link != null) input.link = renumbered.get(input.link) ?? null;
      }
      for (const output of copy.outputs ?? []) {
        if (output.links) output.links = output.links.flatMap((l) => renumbered.get(l) ?? []);
      }
    }
    for (const l of leaving) {
      const origin = copies.find((c) => sameId(c.id, l[1]));
      const output = origin?.outputs?.[l[2]];
      if (output) output.links = [...(output.links ?? []), l[0]];
    }

    this.assignWidgetValues(instance, def, innerLinks, copyOf);

    this.links = this.links.filter((l) => !removed.has(l[0]) && !sameId(l[3], instance.id)).concat(added);
    this.nodes = this.nodes.filter((n) => n !== instance).concat(copies);
  }

  private replaceOutputLink(outer: LinkArray, replacement: number): void {
    const origin = this.nodes.find((n) => sameId(n.id, outer[1]));
    const output = origin?.outputs?.[outer[2]];
    if (!output) return;
    const links = output.links ?? [];
    const at = links.indexOf(outer[0]);
    // One subgraph input may feed several inner nodes: the first takes the old id's place, the rest are added.
    output.links = at >= 0 ? links.map((l, i) => (i === at ? replacement : l)) : [...links, replacement];
  }

  private assignWidgetValues(
    instance: UiNode,
    def: SubgraphDefinition,
    innerLinks: LinkArray[],
    copyOf: (old: NodeId) => UiNode | undefined,
  ): void {
    const values = instance.widgets_values;
    if (!Array.isArray(values)) return;
    const slots: Slot[] = [];
    for (const input of def.inputs ?? []) {
      const ids = input.linkIds ?? [];
      if (ids.length === 0) continue;
      const found = ids.flatMap((id) => innerLinks.filter((l) => l[0] === id));
      const targets: Slot["targets"] = [];
      for (const l of found) {
        const node = copyOf(l[3]);
        const target = node?.inputs?.[l[4]];
        if (node && target?.widget) targets.push({ node, name: target.widget.name ?? target.name });
      }
      const type = (input.type ?? "").toUpperCase();
      const keep = found.length > 0 ? targets.length > 0 : PLAIN_WIDGET_TYPES.has(type);
      if (keep) slots.push({ type, targets, taken: false });
    }
    for (const v of values) {
      const slot = slots.find((s) => !s.taken && accepts(s.type, v));
      if (!slot) continue;
      slot.taken = true;
      const value = convert(slot.type, v);
      for (const t of slot.targets) this.pending.push({ node: t.node, name: t.name, value });
    }
  }
}

export function flattenSubgraphs(wf: UiWorkflow): { wf: FlatWorkflow; pending: PendingValue[] } {
  const defs = new Map((wf.definitions?.subgraphs ?? []).map((d) => [d.id, d]));
  const expander = new Expander(
    structuredClone(wf.nodes ?? []),
    (wf.links ?? []).map((l) => [...normalizeLink(l)] as LinkArray),
  );
  for (let pass = 0; pass < MAX_EXPANSIONS; pass++) {
    const instance = expander.result().nodes.find((n) => defs.has(n.type));
    if (!instance) break;
    expander.expand(instance, defs.get(instance.type)!);
  }
  return { wf: expander.result(), pending: expander.pending };
}
