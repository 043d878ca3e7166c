// The stored graph and the rules that keep it sound: making nodes, the templates, connecting, and
// the check that every graph read back from storage or handed to a run goes through.
import { defaultParams, nodeType, type NodeTypeSpec, type PortKind } from "./node_types";

export type ParamValue = string | number;

export interface FusionNode {
  id: string;
  type: string;
  x: number;
  y: number;
  params: Record<string, ParamValue>;
}

export interface FusionWire {
  from: string;
  fromPort: string;
  to: string;
  toPort: string;
}

export interface FusionGraph {
  nodes: FusionNode[];
  wires: FusionWire[];
}

let madeThisLoad = 0;

export function newNodeId(now = Date.now()): string {
  return `n${now.toString(36)}${(madeThisLoad++).toString(36)}`;
}

export function makeNode(type: string, x: number, y: number, params: Record<string, ParamValue> = {}): FusionNode {
  const spec = nodeType(type);
  return { id: newNodeId(), type, x, y, params: { ...(spec ? defaultParams(spec) : {}), ...params } };
}

const wire = (from: FusionNode, to: FusionNode, toPort: string): FusionWire => ({
  from: from.id,
  fromPort: "out",
  to: to.id,
  toPort,
});

export type TemplateName = "image" | "video";

export function template(name: TemplateName): FusionGraph {
  // Columns close enough that the Output node is in view at the window's opening size.
  const prompt = makeNode("prompt", 40, 60);
  const generate =
    name === "image"
      ? makeNode("generate", 288, 40, { model: "flux3-klein", quality: "fast" })
      : makeNode("generate", 288, 40, { model: "ltx-2.5", quality: "fast", frames: 97 });
  const step = name === "image" ? makeNode("upscale", 536, 60, { scale: "2" }) : makeNode("interpolate", 536, 60);
  const output = makeNode("output", 784, 60);
  return {
    nodes: [prompt, generate, step, output],
    wires: [wire(prompt, generate, "prompt"), wire(generate, step, "in"), wire(step, output, "in")],
  };
}

export const REFUSAL = {
  self: "A node cannot feed itself",
  loop: "That would make a loop",
  kinds: (from: PortKind, to: PortKind) => `Cannot connect ${from} to ${to}`,
} as const;

/** Whether `target` lies upstream of `source`, so that a wire source → target would close a loop. */
function reachesUpstream(wires: readonly FusionWire[], source: string, target: string): boolean {
  const seen = new Set<string>();
  const pending = [source];
  while (pending.length > 0) {
    const id = pending.pop()!;
    if (id === target) return true;
    if (seen.has(id)) continue;
    seen.add(id);
    for (const w of wires) if (w.to === id) pending.push(w.from);
  }
  return false;
}

interface PortEnds {
  from: NodeTypeSpec;
  to: NodeTypeSpec;
  fromKind: PortKind;
  toKind: PortKind;
}

function portEnds(nodes: ReadonlyMap<string, FusionNode>, w: FusionWire): PortEnds | undefined {
  const from = nodeType(nodes.get(w.from)?.type ?? "");
  const to = nodeType(nodes.get(w.to)?.type ?? "");
  const out = from?.output;
  const input = to?.inputs.find((p) => p.id === w.toPort);
  if (!from || !to || !out || out.id !== w.fromPort || !input) return undefined;
  return { from, to, fromKind: out.kind, toKind: input.kind };
}

/** Why a proposed wire is refused, in the order the user is told; undefined when it may be made. */
export function refuseWire(graph: FusionGraph, proposal: FusionWire): string | undefined {
  if (proposal.from === proposal.to) return REFUSAL.self;
  const ends = portEnds(new Map(graph.nodes.map((n) => [n.id, n])), proposal);
  if (ends && ends.fromKind !== ends.toKind) return REFUSAL.kinds(ends.fromKind, ends.toKind);
  if (reachesUpstream(graph.wires, proposal.from, proposal.to)) return REFUSAL.loop;
  return undefined;
}

/** Makes the wire, replacing the one that ended at the same input; the caller checked it first. */
export function connect(graph: FusionGraph, proposal: FusionWire): void {
  graph.wires = graph.wires.filter((w) => !(w.to === proposal.to && w.toPort === proposal.toPort));
  graph.wires.push(proposal);
}

export function removeNode(graph: FusionGraph, id: string): void {
  graph.nodes = graph.nodes.filter((n) => n.id !== id);
  graph.wires = graph.wires.filter((w) => w.from !== id && w.to !== id);
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === "string" ? v : "");
const whole = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? Math.round(v) : 0);

function checkParams(spec: NodeTypeSpec | undefined, raw: unknown): Record<string, ParamValue> {
  const given = isRecord(raw) ? raw : {};
  if (!spec) {
    const kept = Object.entries(given).filter(([, v]) => typeof v === "string" || typeof v === "number");
    return Object.fromEntries(kept) as Record<string, ParamValue>;
  }
  return Object.fromEntries(
    spec.params.map((p) => {
      const v = given[p.id];
      const fits = p.editor === "number" ? typeof v === "number" && Number.isFinite(v) : typeof v === "string";
      return [p.id, fits ? (v as ParamValue) : p.default];
    }),
  );
}

export const MISSING_END = "A wire has a missing end";
export const SECOND_WIRE = "An input had a second wire";
export const NODE_DROPPED = "A node without a usable id was dropped";

export interface CheckedGraph {
  graph: FusionGraph;
  /** What was dropped and why, each reason once, in the order met. */
  problems: string[];
}

/**
 * A fresh, sound copy of a graph of unknown shape: nodes with a usable id, their parameters filled with
 * defaults; wires kept in creation order unless they lack an end, feed their own node, join two kinds,
 * land on an input that already has a wire, or would close a loop. Never undefined for a record with
 * `nodes` and `wires` lists; undefined otherwise.
 */
export function checkGraph(raw: unknown): CheckedGraph | undefined {
  if (!isRecord(raw) || !Array.isArray(raw.nodes) || !Array.isArray(raw.wires)) return undefined;
  const problems = new Set<string>();
  const nodes = new Map<string, FusionNode>();
  for (const n of raw.nodes as unknown[]) {
    const id = isRecord(n) ? text(n.id) : "";
    if (!isRecord(n) || !id || nodes.has(id)) {
      problems.add(NODE_DROPPED);
      continue;
    }
    const type = text(n.type);
    nodes.set(id, { id, type, x: whole(n.x), y: whole(n.y), params: checkParams(nodeType(type), n.params) });
  }
  const wires: FusionWire[] = [];
  for (const w of raw.wires as unknown[]) {
    const candidate: FusionWire = isRecord(w)
      ? { from: text(w.from), fromPort: text(w.fromPort), to: text(w.to), toPort: text(w.toPort) }
      : { from: "", fromPort: "", to: "", toPort: "" };
    let problem: string | undefined;
    const ends = portEnds(nodes, candidate);
    if (candidate.from && candidate.from === candidate.to) problem = REFUSAL.self;
    else if (!ends) problem = MISSING_END;
    else if (ends.fromKind !== ends.toKind) problem = REFUSAL.kinds(ends.fromKind, ends.toKind);
    else if (wires.some((k) => k.to === candidate.to && k.toPort === candidate.toPort)) problem = SECOND_WIRE;
    else if (reachesUpstream(wires, candidate.from, candidate.to)) problem = REFUSAL.loop;
    if (problem) problems.add(problem);
    else wires.push(candidate);
  }
  return { graph: { nodes: [...nodes.values()], wires }, problems: [...problems] };
}
