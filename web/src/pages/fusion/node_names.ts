// What each node is called for a screen reader: its type's title, numbered in creation order when
// the graph holds more than one of that type ("Blur 2"), so two alike are told apart.
import type { FusionNode } from "./graph_model";
import { nodeType } from "./node_types";

export function nodeNames(nodes: readonly FusionNode[]): Map<string, string> {
  const title = (n: FusionNode) => nodeType(n.type)?.title ?? n.type;
  const counts = new Map<string, number>();
  for (const n of nodes) counts.set(n.type, (counts.get(n.type) ?? 0) + 1);
  const seen = new Map<string, number>();
  const names = new Map<string, string>();
  for (const n of nodes) {
    const nth = (seen.get(n.type) ?? 0) + 1;
    seen.set(n.type, nth);
    names.set(n.id, (counts.get(n.type) ?? 0) > 1 ? `${title(n)} ${nth}` : title(n));
  }
  return names;
}
