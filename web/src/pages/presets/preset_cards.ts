// The Presets page's cards: one per preset, grouped by folder, marked when current, with its check.
import { presetList, refusedWorkflows } from "../../presets/preset_list";
import type { Preset } from "../../presets/preset_types";
import { el, need } from "../../ui/el";
import { cardCheckText, cardSummary } from "../../presets/preset_texts";
import { currentPreset, choosePreset } from "../../presets/current_preset";
import { presetCheckRunning } from "../../presets/check_presets";

const WAITING_CARDS = "Workflows will appear when the engine finishes loading.";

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
  button.classList.toggle("current", p === currentPreset());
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
  if (refusedWorkflows.length > 0) {
    items.push(el("h2", { class: "preset-folder" }, ["Left out"]));
    for (const r of refusedWorkflows) {
      items.push(el("p", { class: "preset-refused" }, [`${r.folder}/${r.name}: ${r.reason}`]));
    }
  }
  grid.replaceChildren(...items);
  need<HTMLButtonElement>("presets-check").disabled = presetCheckRunning();
  // Redrawn cards keep the search that was typed.
  document.querySelector<HTMLInputElement>(".workflow-search")?.dispatchEvent(new Event("input"));
}

export function markCurrentCard(): void {
  for (const c of need("preset-cards").querySelectorAll<HTMLElement>(".preset-card")) {
    c.classList.toggle("current", c.dataset.preset === currentPreset()?.id);
  }
}

/** While the engine starts there are no workflows to show; the next drawing replaces the note. */
export function showCardsWaiting(waiting: boolean): void {
  const grid = need("preset-cards");
  if (waiting) grid.textContent = WAITING_CARDS;
  else if (grid.textContent === WAITING_CARDS) grid.replaceChildren();
}
