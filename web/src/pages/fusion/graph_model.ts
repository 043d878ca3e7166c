// The stored graph and the rules that keep it sound: making nodes, the templates, connecting, and
// the check that every graph read back from storage or handed to a run goes through.
import { defaultParams, nodeType, type NodeTypeSpec, type PortKind } from "./node_types";

export type ParamValue = string | number;

export interface FusionNode {
  id: string;
  type: string;
  /** Tells the node from others of its type ("Blur 3"); given when it is made and kept for its life. */
  number: number;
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

export function makeNode(
  type: string,
  x: number,
  y: number,
  params: Record<string, ParamValue> = {},
  number = 1,
): FusionNode {
  const spec = nodeType(type);
  return { id: newNodeId(), type, number, x, y, params: { ...(spec ? defaultParams(spec) : {}), ...params } };
}

/** The number a new node of `type` takes: one more than any of its type has had in the graph still. */
export function nextNumber(nodes: readonly FusionNode[], type: string): number {
  let highest = 0;
  for (const n of nodes) if (n.type === type) highest = Math.max(highest, n.number);
  return highest + 1;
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

/** Who feeds each node, over a set of wires: answers whether a wire would close a loop. */
class Feeders {
  private readonly from = new Map<string, string[]>();

  constructor(wires: Iterable<FusionWire> = []) {
    for (const w of wires) this.add(w);
  }

  add(w: FusionWire): void {
    const list = this.from.get(w.to);
    if (list) list.push(w.from);
    else this.from.set(w.to, [w.from]);
  }

  /** Whether `target` lies upstream of `source`, so that a wire source → target would close a loop. */
  reaches(source: string, target: string): boolean {
    const seen = new Set<string>();
    const pending = [source];
    while (pending.length > 0) {
      const id = pending.pop()!;
      if (id === target) return true;
      if (seen.has(id)) continue;
      seen.add(id);
      for (const up of this.from.get(id) ?? []) pending.push(up);
    }
    return false;
  }
}

/**
 * The nodes a topological pass over the wires cannot order: those on a loop or fed from one. Every
 * wire that can close a loop joins two of them, so only those wires need the slower check.
 */
function unordered(wires: readonly FusionWire[]): Set<string> {
  const waiting = new Map<string, number>();
  const fed = new Map<string, string[]>();
  for (const w of wires) {
    if (!waiting.has(w.from)) waiting.set(w.from, 0);
    waiting.set(w.to, (waiting.get(w.to) ?? 0) + 1);
    const list = fed.get(w.from);
    if (list) list.push(w.to);
    else fed.set(w.from, [w.to]);
  }
  const ready = [...waiting].filter(([, n]) => n === 0).map(([id]) => id);
  while (ready.length > 0) {
    const id = ready.pop()!;
    waiting.delete(id);
    for (const next of fed.get(id) ?? []) {
      const left = waiting.get(next)! - 1;
      waiting.set(next, left);
      if (left === 0) ready.push(next);
    }
  }
  return new Set(waiting.keys());
}

interface PlacedWire {
  wire: FusionWire;
  place: number;
}

/**
 * The wires to cut so that no loop is left, found by one depth-first walk over the tangled part. Each
 * walk starts where the newest wire not yet walked ends and follows older wires first, so a single loop
 * is cut at its newest wire: the one that closed it.
 */
function loopClosers(candidates: readonly PlacedWire[]): Set<PlacedWire> {
  const tangled = unordered(candidates.map((c) => c.wire));
  const inside = candidates.filter((c) => tangled.has(c.wire.from) && tangled.has(c.wire.to));
  const out = new Map<string, PlacedWire[]>();
  for (const c of inside) {
    const list = out.get(c.wire.from);
    if (list) list.push(c);
    else out.set(c.wire.from, [c]);
  }
  const closers = new Set<PlacedWire>();
  const state = new Map<string, "open" | "done">();
  for (let i = inside.length - 1; i >= 0; i -= 1) {
    const root = inside[i]!.wire.to;
    if (state.has(root)) continue;
    const path: { node: string; next: number }[] = [{ node: root, next: 0 }];
    state.set(root, "open");
    while (path.length > 0) {
      const top = path[path.length - 1]!;
      const step = out.get(top.node)?.[top.next++];
      if (!step) {
        state.set(top.node, "done");
        path.pop();
        continue;
      }
      const seen = state.get(step.wire.to);
      if (seen === "open") closers.add(step);
      else if (seen === undefined) {
        state.set(step.wire.to, "open");
        path.push({ node: step.wire.to, next: 0 });
      }
    }
  }
  return closers;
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
  if (new Feeders(graph.wires).reaches(proposal.from, proposal.to)) return REFUSAL.loop;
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
    spec.params.map((p): [string, ParamValue] => {
      const v = given[p.id];
      if (p.editor !== "number") return [p.id, typeof v === "string" ? v : p.default];
      if (typeof v !== "number" || !Number.isFinite(v)) return [p.id, p.default];
      // A stored number is held to the range the field and the engine take.
      const held = Math.min(p.max, Math.max(p.min, p.whole ? Math.round(v) : v));
      return [p.id, held];
    }),
  );
}

/** Gives a number to each node stored without a usable one (or with one taken), after those of its type. */
function numberNodes(nodes: readonly FusionNode[]): void {
  const taken = new Set<string>();
  const highest = new Map<string, number>();
  const unnumbered: FusionNode[] = [];
  for (const n of nodes) {
    const key = JSON.stringify([n.type, n.number]);
    if (n.number < 1 || taken.has(key)) {
      unnumbered.push(n);
      continue;
    }
    taken.add(key);
    highest.set(n.type, Math.max(highest.get(n.type) ?? 0, n.number));
  }
  for (const n of unnumbered) {
    n.number = (highest.get(n.type) ?? 0) + 1;
    highest.set(n.type, n.number);
  }
}

export const MISSING_END = "A wire has a missing end";
export const unknownType = (type: string) => `A node's type "${type}" is unknown, so its wires were dropped`;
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
  // Each reason with the place it was first met: nodes come before every wire.
  const problems = new Map<string, number>();
  const note = (problem: string, place: number) => {
    if (!problems.has(problem)) problems.set(problem, place);
  };
  const nodes = new Map<string, FusionNode>();
  for (const n of raw.nodes as unknown[]) {
    const id = isRecord(n) ? text(n.id) : "";
    if (!isRecord(n) || !id || nodes.has(id)) {
      note(NODE_DROPPED, -1);
      continue;
    }
    const type = text(n.type);
    const number = whole(n.number);
    nodes.set(id, { id, type, number, x: whole(n.x), y: whole(n.y), params: checkParams(nodeType(type), n.params) });
  }
  numberNodes([...nodes.values()]);
  const candidates: PlacedWire[] = [];
  const fedInputs = new Set<string>();
  (raw.wires as unknown[]).forEach((w, place) => {
    const wire: FusionWire = isRecord(w)
      ? { from: text(w.from), fromPort: text(w.fromPort), to: text(w.to), toPort: text(w.toPort) }
      : { from: "", fromPort: "", to: "", toPort: "" };
    const input = JSON.stringify([wire.to, wire.toPort]);
    const ends = portEnds(nodes, wire);
    let problem: string | undefined;
    const strange = [nodes.get(wire.from), nodes.get(wire.to)].find((n) => n && !nodeType(n.type));
    if (wire.from && wire.from === wire.to) problem = REFUSAL.self;
    else if (strange) problem = unknownType(strange.type);
    else if (!ends) problem = MISSING_END;
    else if (ends.fromKind !== ends.toKind) problem = REFUSAL.kinds(ends.fromKind, ends.toKind);
    else if (fedInputs.has(input)) problem = SECOND_WIRE;
    if (problem) return note(problem, place);
    fedInputs.add(input);
    candidates.push({ wire, place });
  });
  const closing = loopClosers(candidates);
  for (const c of candidates) if (closing.has(c)) note(REFUSAL.loop, c.place);
  const kept = candidates.filter((c) => !closing.has(c));
  return {
    graph: { nodes: [...nodes.values()], wires: kept.map((c) => c.wire) },
    problems: [...problems].sort((a, b) => a[1] - b[1]).map(([problem]) => problem),
  };
}
