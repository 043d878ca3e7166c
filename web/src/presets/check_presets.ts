// The check of every preset: each saved workflow converted and validated as the engine would, its
// problems kept on the preset for the Presets page's cards and the Settings check.
import { errorText } from "../core/error_text";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { toApiPrompt } from "../engines/comfy/to_api_prompt";
import type { NodeInfoLookup } from "../engines/comfy/types";
import { findNode } from "./graph";
import { presetList, presetsChanged } from "./preset_list";
import type { Preset, PresetIssue } from "./preset_types";
import { validateApiPrompt } from "./validate_api_prompt";
import { setWidgetValue } from "./widget_access";

/** The problems the engine would find in a preset's prompt as it stands saved. */
export async function presetIssues(p: Preset, lookup: NodeInfoLookup = nodeInfoOrNone): Promise<PresetIssue[]> {
  try {
    const copy = structuredClone(p.workflow);
    for (const v of p.pending) {
      const node = findNode(copy, v.node.id);
      if (node) await setWidgetValue(node, v.name, v.value, lookup);
    }
    return await validateApiPrompt(await toApiPrompt(copy, lookup), lookup);
  } catch (e) {
    return [{ node: "workflow", problem: errorText(e) }];
  }
}

let checking: Promise<void> | null = null;
let running = false;

export function presetCheckRunning(): boolean {
  return running;
}

/** Every caller during a check shares the one that runs. */
export function checkAllPresets(): Promise<void> {
  checking ??= (async () => {
    running = true;
    presetsChanged();
    try {
      for (const p of [...presetList]) {
        p.issues = await presetIssues(p);
        presetsChanged();
      }
    } finally {
      running = false;
      checking = null;
      presetsChanged();
    }
  })();
  return checking;
}
