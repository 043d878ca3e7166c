// The Presets page search: hides the cards whose text does not hold the query.
import { need } from "../../ui/el";

export function filterCards(cards: Iterable<HTMLElement>, query: string): void {
  const q = query.trim().toLowerCase();
  for (const card of cards) card.hidden = q !== "" && !(card.textContent ?? "").toLowerCase().includes(q);
}

export function wireWorkflowSearch(): void {
  const field = need("app").querySelector<HTMLInputElement>(".workflow-search");
  const cards = need("preset-cards");
  field?.addEventListener("input", () => filterCards(cards.children as HTMLCollectionOf<HTMLElement>, field.value));
}
