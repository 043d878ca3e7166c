// The prompt text a preset brings: a value waiting from a subgraph first, else its saved widget.
import type { NodeInfoLookup } from "../../engines/comfy/types";
import { nodeInfoOrNone } from "../../engines/comfy/node_info";
import type { Preset } from "../../presets/preset_types";
import { getWidgetValue } from "../../presets/widget_access";

export async function presetPromptText(preset: Preset, lookup: NodeInfoLookup = nodeInfoOrNone): Promise<string> {
  const f = preset.fields;
  const node = f.prompt;
  // Built-in presets have no workflow; their pseudo node holds no text.
  if (!node || preset.workflow.nodes.length === 0) return "";
  const held = preset.pending.find((p) => String(p.node.id) === String(node.id) && p.name === f.promptName);
  const value = held ? held.value : await getWidgetValue(node, f.promptName, lookup);
  return typeof value === "string" ? value : "";
}
