// Compares prompts by shape: node ids differ between converters (subgraph renumbering), so each
// node is named by its type, its plain inputs and, recursively, the nodes its links reach.
import type { ApiPrompt } from "./types";

type LooseNode = { class_type: string; inputs: Record<string, unknown> };
type LoosePrompt = Record<string, LooseNode>;

export function promptShape(prompt: LoosePrompt | ApiPrompt): string[] {
  const memo = new Map<string, string>();
  const shape = (id: string, depth: number): string => {
    const known = memo.get(id);
    if (known) return known;
    const node = prompt[id];
    if (!node || depth > 64) return `<missing ${id}>`;
    const parts = Object.keys(node.inputs)
      .sort()
      .map((name) => {
        const v = node.inputs[name];
        if (Array.isArray(v) && v.length === 2 && typeof v[0] === "string" && typeof v[1] === "number") {
          return `${name}=<${shape(v[0], depth + 1)}>.${v[1]}`;
        }
        return `${name}=${JSON.stringify(v)}`;
      });
    const s = `${node.class_type}(${parts.join(", ")})`;
    memo.set(id, s);
    return s;
  };
  return Object.keys(prompt)
    .map((id) => shape(id, 0))
    .sort();
}
