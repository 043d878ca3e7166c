// The sampler and model settings that the Advanced panel may change.
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { comboOptions, specOptions } from "../engines/comfy/node_inputs";
import { isActive, type NodeInfoLookup, type UiNode, type WorkflowGraph } from "../engines/comfy/types";
import { inputSpecs, linkedInput } from "./graph";
import type { ExposedControl } from "./preset_types";
import { getWidgetValue } from "./widget_access";

export const CONTROL_INPUT_NAMES: ReadonlySet<string> = new Set([
  "steps",
  "cfg",
  "sampler_name",
  "scheduler",
  "denoise",
  "shift",
  "max_shift",
  "base_shift",
  "strength_model",
  "strength_clip",
  "strength",
  "weight",
  "nag_scale",
  "nag_tau",
  "nag_alpha",
  "guidance",
  "frame_rate",
  "fps",
  "film_stock",
  "intensity",
  "grain_size",
  "upscaling_mode",
  "nr_style",
  "nr_intensity",
  "crf",
  "quality",
  "resolution",
  "interpolation_factor",
  "temporal_overlap",
  "batch_size",
  "megapixels",
]);

function offersControls(type: string): boolean {
  if (type.includes("Note") || type.includes("Save") || type.includes("Preview")) return false;
  return !type.endsWith("Loader") || type.toLowerCase().includes("lora");
}

const num = (v: unknown): number | undefined => (typeof v === "number" ? v : undefined);

export async function exposedControls(
  wf: WorkflowGraph,
  skip: ReadonlySet<string>,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<ExposedControl[]> {
  const controls: ExposedControl[] = [];
  for (const node of wf.nodes) {
    if (!isActive(node) || skip.has(String(node.id)) || !offersControls(node.type)) continue;
    const info = await lookup(node.type);
    if (!info) continue;
    for (const [name, spec] of inputSpecs(info)) {
      if (!CONTROL_INPUT_NAMES.has(name) || linkedInput(node, name)) continue;
      const value = await getWidgetValue(node, name, lookup);
      if (value === undefined) continue;
      const control = describe(node, name, spec, value);
      if (control) controls.push(control);
    }
  }
  return controls;
}

function describe(node: UiNode, name: string, spec: unknown[], value: unknown): ExposedControl | undefined {
  const base = { key: `${node.id}:${name}`, nodeId: node.id, name, label: node.title || node.type, value };
  const options = specOptions(spec);
  const choices = comboOptions(spec);
  if (choices) return { ...base, kind: "combo", options: choices };
  if (spec[0] === "INT" || spec[0] === "FLOAT") {
    const control: ExposedControl = {
      ...base,
      kind: spec[0] === "INT" ? "int" : "float",
      step: num(options?.step) ?? (spec[0] === "INT" ? 1 : 0.01),
    };
    const min = num(options?.min);
    const max = num(options?.max);
    if (min !== undefined) control.min = min;
    if (max !== undefined) control.max = max;
    return control;
  }
  if (spec[0] === "BOOLEAN") return { ...base, kind: "bool" };
  return undefined;
}
