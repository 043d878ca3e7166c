// The folding prompt history under the prompt: starred prompts first, a click puts one back.
import {
  historyDisplayOrder,
  loadPromptHistory,
  removePrompt,
  toggleFavourite,
  type PromptHistoryEntry,
} from "../../jobs/prompt_history";
import { el, need } from "../../ui/el";

/** Puts text into the prompt as if typed, so everything that follows the prompt sees it. */
export function setPromptText(text: string): void {
  const area = need<HTMLTextAreaElement>("prompt");
  area.value = text;
  area.dispatchEvent(new Event("input", { bubbles: true }));
}

function historyRow(entry: PromptHistoryEntry, redraw: () => void): HTMLElement {
  const star = el(
    "button",
    { type: "button", class: "hist-star", "aria-label": entry.fav ? "Unfavorite" : "Favorite" },
    [entry.fav ? "★" : "☆"],
  );
  star.addEventListener("click", (e) => {
    e.stopPropagation();
    toggleFavourite(entry.text);
    redraw();
  });
  const remove = el("button", { type: "button", class: "hist-remove", "aria-label": "Remove" }, ["✕"]);
  remove.addEventListener("click", (e) => {
    e.stopPropagation();
    removePrompt(entry.text);
    redraw();
  });
  const row = el("div", { class: `hist-row${entry.fav ? " fav" : ""}`, role: "button", tabindex: 0 }, [
    star,
    el("span", { class: "hist-text" }, [entry.text.slice(0, 140)]),
    remove,
  ]);
  row.addEventListener("click", () => {
    setPromptText(entry.text);
    need<HTMLDetailsElement>("hist-details").open = false;
  });
  return row;
}

export function renderPromptHistory(): void {
  const list = need("prompt-history");
  const entries = historyDisplayOrder(loadPromptHistory());
  if (entries.length === 0) {
    list.replaceChildren(el("p", { class: "hist-empty" }, ["No prompts yet."]));
    return;
  }
  list.replaceChildren(...entries.map((e) => historyRow(e, renderPromptHistory)));
}

export function wirePromptHistory(): void {
  const details = need<HTMLDetailsElement>("hist-details");
  need("prompt-history"); // drawn into whenever the history opens
  details.addEventListener("toggle", () => {
    if (details.open) renderPromptHistory();
  });
}
