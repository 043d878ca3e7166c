// The Presets page: one card per preset, grouped by folder, and the check of every workflow.
import { errorText } from "../../core/error_text";
import { nodeInfoOrNone } from "../../engines/comfy/node_info";
import { toApiPrompt } from "../../engines/comfy/to_api_prompt";
import type { NodeInfoLookup } from "../../engines/comfy/types";
import { findNode } from "../../presets/graph";
import { presetList } from "../../presets/preset_list";
import type { Preset, PresetIssue } from "../../presets/preset_types";
import { validateApiPrompt } from "../../presets/validate_api_prompt";
import { setWidgetValue } from "../../presets/widget_access";
import { el, need } from "../../ui/el";
import { generateState } from "../generate/generate_state";
import { cardCheckText, cardSummary } from "../generate/preset_texts";

// Set by the Generate page, which owns selecting a preset.
let choosePreset: (p: Preset) => void = () => undefined;
export function useCardChoice(choose: (p: Preset) => void): void {
  choosePreset = choose;
}

function card(p: Preset): HTMLElement {
  const lines: Node[] = [
    el("strong", {}, [p.label]),
    el("span", { class: "card-summary" }, [cardSummary(p)]),
    el("span", { class: "card-file" }, [`${p.name}, ${p.workflow.nodes.length} nodes`]),
  ];
  if (p.issues) {
    lines.push(el("span", { class: `card-check ${p.issues.length === 0 ? "ok" : "bad"}` }, [cardCheckText(p.issues)]));
  }
  const button = el("button", { type: "button", class: "preset-card", "data-preset": p.id }, lines);
  button.classList.toggle("current", p === generateState.currentPreset);
  button.addEventListener("click", () => {
    choosePreset(p);
    document.querySelector<HTMLElement>('#nav a[data-page="generate"]')?.click();
  });
  return button;
}

export function renderPresetCards(): void {
  const grid = need("preset-cards");
  const items: HTMLElement[] = [];
  let folder: string | null = null;
  for (const p of presetList) {
    if (p.folder !== folder) items.push(el("h2", { class: "preset-folder" }, [p.folder]));
    folder = p.folder;
    items.push(card(p));
  }
  grid.replaceChildren(...items);
  // Redrawn cards keep the search that was typed.
  document.querySelector<HTMLInputElement>(".workflow-search")?.dispatchEvent(new Event("input"));
}

export function markCurrentCard(): void {
  for (const c of need("preset-cards").querySelectorAll<HTMLElement>(".preset-card")) {
    c.classList.toggle("current", c.dataset.preset === generateState.currentPreset?.id);
  }
}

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

/** Every caller during a check shares the one that runs. */
export function checkAllPresets(): Promise<void> {
  checking ??= (async () => {
    const button = need<HTMLButtonElement>("presets-check");
    button.disabled = true;
    try {
      for (const p of [...presetList]) {
        p.issues = await presetIssues(p);
        renderPresetCards();
      }
    } finally {
      button.disabled = false;
      checking = null;
    }
  })();
  return checking;
}
