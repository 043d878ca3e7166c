// The graph kept in local storage between runs of the program, and the graph set aside beside it
// when it was larger than the page holds: never thrown away, only opened again or discarded by the user.
import { readText, removeKey, STORAGE_KEYS, writeText } from "../../core/storage";
import { checkGraph, template, type FusionGraph } from "./graph_model";

/**
 * As many nodes as the page pans within 50 ms a frame with the view zoomed out and full of them
 * (scripts/bench-pages fusion); past it the page adds none and sets a stored graph aside.
 */
export const MAX_STORED_NODES = 500;
export const MAX_STORED_WIRES = 3 * MAX_STORED_NODES;

/** Why Add makes no node in a graph of `nodes`; undefined while it may. */
export function addRefusal(nodes: number): string | undefined {
  if (nodes < MAX_STORED_NODES) return undefined;
  const over = nodes - MAX_STORED_NODES + 1;
  return (
    `The graph has ${nodes} nodes and this page holds ${MAX_STORED_NODES}: ` +
    `delete ${over === 1 ? "one" : over} to add another`
  );
}

export interface KeptGraph {
  nodes: number;
  wires: number;
}

export interface LoadedGraph {
  graph: FusionGraph;
  /** What the page tells the user about the stored graph; null when it came back whole. */
  notice: string | null;
  /** The graph set aside as too large, when one is; it stays until opened or discarded. */
  kept: KeptGraph | null;
  /** False when a graph too large could not be set aside: it stays stored and edits are not stored over it. */
  storable: boolean;
}

interface Counted {
  parsed: unknown;
  size: KeptGraph | null;
}

function count(text: string | null): Counted {
  let parsed: unknown;
  try {
    parsed = text === null ? undefined : JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  const raw = parsed as { nodes?: unknown; wires?: unknown } | undefined;
  const size =
    Array.isArray(raw?.nodes) && Array.isArray(raw.wires) ? { nodes: raw.nodes.length, wires: raw.wires.length } : null;
  return { parsed, size };
}

const tooLarge = (size: KeptGraph | null): size is KeptGraph =>
  size !== null && (size.nodes > MAX_STORED_NODES || size.wires > MAX_STORED_WIRES);

export const keptLine = ({ nodes, wires }: KeptGraph): string =>
  `A graph of ${nodes} nodes and ${wires} wires, more than the ${MAX_STORED_NODES} nodes and ${MAX_STORED_WIRES} ` +
  `wires this page holds, is kept aside as it was.`;

/** The graph set aside, as it was stored; null when none is. */
export function keptGraph(): KeptGraph | null {
  const { size } = count(readText(STORAGE_KEYS.fusionKeptGraph));
  return size;
}

/** The stored graph, checked; the image template, with the large graph set aside, when it is too large. */
export function loadGraph(): LoadedGraph {
  const stored = readText(STORAGE_KEYS.fusionGraph);
  const { parsed, size } = count(stored);
  if (stored !== null && tooLarge(size)) {
    const storable = writeText(STORAGE_KEYS.fusionKeptGraph, stored);
    const where = storable
      ? "it is kept aside as it was, and this page starts from the image template."
      : "it could not be kept aside, so it stays stored and this page's edits are not stored until it is opened.";
    return {
      graph: template("image"),
      notice:
        `The stored graph has ${size.nodes} nodes and ${size.wires} wires, more than the ${MAX_STORED_NODES} nodes ` +
        `and ${MAX_STORED_WIRES} wires this page holds: ${where}`,
      kept: size,
      storable,
    };
  }
  const kept = keptGraph();
  const checked = checkGraph(parsed);
  if (!checked) return { graph: template("image"), notice: null, kept, storable: true };
  const notice = checked.problems.length > 0 ? `Stored graph repaired: ${checked.problems.join("; ")}` : null;
  return { graph: checked.graph, notice, kept, storable: true };
}

/**
 * The graph set aside, checked; undefined when none is kept or it cannot be read. It stays set aside
 * until discarded, so an undo after opening it loses nothing.
 */
export function readKeptGraph(): FusionGraph | undefined {
  return checkGraph(count(readText(STORAGE_KEYS.fusionKeptGraph)).parsed)?.graph;
}

export function discardKeptGraph(): void {
  removeKey(STORAGE_KEYS.fusionKeptGraph);
}

/** Writes the graph's JSON text, the same text the history keeps. */
export function saveGraph(text: string): void {
  writeText(STORAGE_KEYS.fusionGraph, text);
}
