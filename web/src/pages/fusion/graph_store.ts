// The graph kept in local storage between runs of the program.
import { readText, STORAGE_KEYS, writeJson } from "../../core/storage";
import { checkGraph, template, type FusionGraph } from "./graph_model";

/** Far more than a graph drawn by hand reaches; beyond it the page would crawl on every move. */
export const MAX_STORED_NODES = 1000;
export const MAX_STORED_WIRES = 3 * MAX_STORED_NODES;

export interface LoadedGraph {
  graph: FusionGraph;
  /** What the page tells the user about the stored graph; null when it came back whole. */
  notice: string | null;
}

function fresh(notice: string | null): LoadedGraph {
  return { graph: template("image"), notice };
}

/** The stored graph, checked; the image template when nothing readable or too large is stored. */
export function loadGraph(): LoadedGraph {
  const stored = readText(STORAGE_KEYS.fusionGraph);
  let parsed: unknown;
  try {
    parsed = stored === null ? undefined : JSON.parse(stored);
  } catch {
    parsed = undefined;
  }
  const raw = parsed as { nodes?: unknown; wires?: unknown } | undefined;
  if (Array.isArray(raw?.nodes) && Array.isArray(raw.wires)) {
    const [nodes, wires] = [raw.nodes.length, raw.wires.length];
    if (nodes > MAX_STORED_NODES || wires > MAX_STORED_WIRES) {
      return fresh(
        `The stored graph has ${nodes} nodes and ${wires} wires, more than the ${MAX_STORED_NODES} nodes and ` +
          `${MAX_STORED_WIRES} wires this page holds, so it starts from the image template.`,
      );
    }
  }
  const checked = checkGraph(parsed);
  if (!checked) return fresh(null);
  const notice = checked.problems.length > 0 ? `Stored graph repaired: ${checked.problems.join("; ")}` : null;
  return { graph: checked.graph, notice };
}

export function saveGraph(graph: FusionGraph): void {
  writeJson(STORAGE_KEYS.fusionGraph, graph);
}
