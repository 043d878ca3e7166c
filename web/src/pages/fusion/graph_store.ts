// The graph kept in local storage between runs of the program.
import { readText, STORAGE_KEYS, writeJson } from "../../core/storage";
import { checkGraph, template, type CheckedGraph } from "./graph_model";

/** The stored graph, checked; the image template when nothing readable is stored. */
export function loadGraph(): CheckedGraph {
  const stored = readText(STORAGE_KEYS.fusionGraph);
  let parsed: unknown;
  try {
    parsed = stored === null ? undefined : JSON.parse(stored);
  } catch {
    parsed = undefined;
  }
  return checkGraph(parsed) ?? { graph: template("image"), problems: [] };
}

export function saveGraph(graph: CheckedGraph["graph"]): void {
  writeJson(STORAGE_KEYS.fusionGraph, graph);
}
