// The Presets page search: hides the cards whose text does not hold the query.
import { searchFolded } from "../../core/search_fold";
import { need } from "../../ui/el";

export function filterCards(cards: Iterable<HTMLElement>, query: string): void {
  const q = searchFolded(query.trim());
  for (const card of cards) card.hidden = q !== "" && !searchFolded(card.textContent ?? "").includes(q);
}

export function wireWorkflowSearch(): void {
  const field = need("app").querySelector<HTMLInputElement>(".workflow-search");
  const cards = need("preset-cards");
  field?.addEventListener("input", () => filterCards(cards.children as HTMLCollectionOf<HTMLElement>, field.value));
}
