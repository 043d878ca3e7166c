// Checks a converted prompt against the engine's node descriptions before it is ever queued.
import { outputNodeOrder } from "../engines/comfy/history";
import { comboOptions, specOptions, WIDGET_TYPES } from "../engines/comfy/node_inputs";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import type { ApiPrompt, NodeInfoLookup } from "../engines/comfy/types";
import type { FailureKind } from "../host/bridge";
import type { PresetIssue } from "./preset_types";

function isConnectionType(t: unknown): boolean {
  return typeof t === "string" && !WIDGET_TYPES.has(t) && !t.startsWith("COMFY_") && !t.includes(",") && t !== "*";
}

export async function validateApiPrompt(
  prompt: ApiPrompt,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<PresetIssue[]> {
  const ids = outputNodeOrder(prompt);
  if (ids.length === 0) return [{ node: "Workflow", problem: "no executable output nodes" }];
  const issues: PresetIssue[] = [];
  for (const id of ids) {
    const node = prompt[id]!;
    const label = node._meta?.title || node.class_type;
    const add = (problem: string, kind?: FailureKind) =>
      issues.push(kind ? { node: label, problem, kind } : { node: label, problem });
    const info = await lookup(node.class_type);
    if (!info) {
      add("node type not installed");
      continue;
    }
    const required = info.input?.required ?? {};
    const seen = new Set<string>();
    const specs = [
      ...Object.entries(required).map(([n, s]) => [n, s, true] as const),
      ...Object.entries(info.input?.optional ?? {}).map(([n, s]) => [n, s, false] as const),
    ];
    for (const [name, spec, isRequired] of specs) {
      if (seen.has(name) || !Array.isArray(spec)) continue;
      seen.add(name);
      const type = spec[0];
      const v = node.inputs[name];
      if (isRequired && v === undefined) {
        if (isConnectionType(type)) add(`input "${name}" not connected`);
        else if (typeof type === "string" && !type.startsWith("COMFY_")) add(`value "${name}" missing`);
      }
      const choices = node.class_type === "LoadImage" && name === "image" ? undefined : comboOptions(spec);
      if (
        choices &&
        node.class_type !== "CustomCombo" &&
        v !== undefined &&
        !Array.isArray(v) &&
        !choices.includes(v)
      ) {
        add(`"${typeof v === "string" ? v : JSON.stringify(v)}" not found (${name})`, "not_found");
      }
      if (typeof v === "number" && (type === "INT" || type === "FLOAT")) {
        const o = specOptions(spec);
        const min = typeof o?.min === "number" ? o.min : -Infinity;
        const max = typeof o?.max === "number" ? o.max : Infinity;
        if (!Number.isFinite(v) || (type === "INT" && !Number.isInteger(v)) || v < min || v > max) {
          add(`value ${v} outside allowed range (${name})`);
        }
      }
    }
  }
  return issues;
}
