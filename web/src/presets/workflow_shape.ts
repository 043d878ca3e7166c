// Why a workflow file cannot become a preset, in one line for the Presets page: read before any
// analysis, so a file of the wrong shape is named with its fault instead of failing deep inside.
import { isRecord } from "../core/is_record";
import { jsonFaultPosition } from "../core/json_position";

function isId(v: unknown): v is number | string {
  return (typeof v === "number" && Number.isFinite(v)) || (typeof v === "string" && v !== "");
}

function nodeProblem(node: unknown, place: number): string | null {
  if (!isRecord(node)) return `node ${place} is not a record`;
  if (!isId(node.id)) return `node ${place} has no id`;
  if (typeof node.type !== "string" || node.type === "") return `node ${String(node.id)} has no type`;
  for (const side of ["inputs", "outputs"] as const) {
    const list = node[side];
    if (list === undefined || list === null) continue;
    if (!Array.isArray(list) || !list.every(isRecord))
      return `node ${String(node.id)}: its ${side} are not a list of records`;
  }
  return null;
}

/** A link's origin and target, from either of the two forms; null when it has neither form. */
function linkEnds(link: unknown): [unknown, unknown, unknown] | null {
  if (Array.isArray(link) && link.length >= 5) return [link[0], link[1], link[3]];
  if (isRecord(link)) return [link.id, link.origin_id, link.target_id];
  return null;
}

function linksProblem(links: unknown, held: ReadonlySet<string>): string | null {
  if (links === undefined || links === null) return null;
  if (!Array.isArray(links)) return "its links are not a list";
  for (const [place, link] of links.entries()) {
    const ends = linkEnds(link);
    if (!ends || !isId(ends[1]) || !isId(ends[2])) return `link ${place + 1} is not a link`;
    const [id, from, to] = ends;
    const missing = [from, to].find((end) => !held.has(String(end)));
    if (missing !== undefined)
      return `link ${String(id)} names node ${String(missing)}, which the workflow does not hold`;
  }
  return null;
}

// A subgraph that holds itself, directly or through others, would expand for ever.
function selfHoldingSubgraph(definitions: unknown): string | null {
  const subgraphs = isRecord(definitions) && Array.isArray(definitions.subgraphs) ? definitions.subgraphs : [];
  const holds = new Map<string, string[]>();
  for (const d of subgraphs) {
    if (!isRecord(d) || typeof d.id !== "string") continue;
    const inner = Array.isArray(d.nodes) ? d.nodes : [];
    holds.set(
      d.id,
      inner.flatMap((n) => (isRecord(n) && typeof n.type === "string" ? [n.type] : [])),
    );
  }
  const done = new Set<string>();
  const open = new Set<string>();
  const visit = (id: string): string | null => {
    if (open.has(id)) return id;
    if (done.has(id) || !holds.has(id)) return null;
    open.add(id);
    for (const type of holds.get(id)!) {
      const found = visit(type);
      if (found) return found;
    }
    open.delete(id);
    done.add(id);
    return null;
  };
  for (const id of holds.keys()) {
    const found = visit(id);
    if (found) return `its subgraph ${found} holds itself`;
  }
  return null;
}

/** The workflow's tree, or the line saying why the text is none. */
export function readWorkflowText(text: string): { tree: Record<string, unknown> } | { refusal: string } {
  let tree: unknown;
  try {
    tree = JSON.parse(text);
  } catch {
    const where = jsonFaultPosition(text);
    return { refusal: where ? `it is not JSON: it breaks off at ${where}` : "it is not JSON" };
  }
  if (!isRecord(tree)) return { refusal: "it is not a workflow: it holds no record" };
  const problem = workflowShapeProblem(tree);
  return problem ? { refusal: problem } : { tree };
}

/** Why the tree is not a workflow the studio reads; null when its nodes, links and subgraphs hold. */
export function workflowShapeProblem(tree: Record<string, unknown>): string | null {
  if (!Array.isArray(tree.nodes)) return "its nodes are not a list";
  if (tree.nodes.length === 0) return "it holds no nodes";
  for (const [place, node] of tree.nodes.entries()) {
    const problem = nodeProblem(node, place + 1);
    if (problem) return problem;
  }
  const held = new Set(tree.nodes.map((n) => String((n as Record<string, unknown>).id)));
  return linksProblem(tree.links, held) ?? selfHoldingSubgraph(tree.definitions);
}
