// The Shot builder: one chip per shot term, on while the prompt holds the term.
import { el, need } from "../../ui/el";
import { promptHasTerm, randomCinematic, SHOT_GROUPS, toggledPrompt, withoutShotTerms } from "./shot_terms";

const prompt = () => need<HTMLTextAreaElement>("prompt");

function rewritePrompt(text: string): void {
  const area = prompt();
  area.value = text;
  // Listeners of the prompt (the chips among them) see a programmatic edit like a typed one.
  area.dispatchEvent(new Event("input", { bubbles: true }));
}

export function togglePromptTerm(term: string): void {
  rewritePrompt(toggledPrompt(prompt().value, term));
}

function buildChips(body: HTMLElement): void {
  const groups = SHOT_GROUPS.map((g) => {
    const chips = g.terms.map((term) => {
      const chip = el("button", { type: "button", class: "chip", "data-term": term, "aria-pressed": "false" }, [term]);
      chip.addEventListener("click", () => togglePromptTerm(term));
      return chip;
    });
    return el("div", { class: "shot-group" }, [
      el("p", { class: "shot-caption" }, [g.caption]),
      el("div", { class: "chips" }, chips),
    ]);
  });
  const random = el("button", { type: "button" }, ["Random cinematic"]);
  random.addEventListener("click", () => rewritePrompt(randomCinematic(prompt().value)));
  const clear = el("button", { type: "button", class: "ghost" }, ["Clear all shot terms"]);
  clear.addEventListener("click", () => rewritePrompt(withoutShotTerms(prompt().value)));
  body.replaceChildren(...groups, el("div", { class: "shot-actions" }, [random, clear]));
}

export function updateShotBuilder(): void {
  const body = need("shot-body");
  if (body.childElementCount === 0) buildChips(body);
  const text = prompt().value;
  let on = 0;
  for (const chip of body.querySelectorAll<HTMLButtonElement>("button[data-term]")) {
    const has = promptHasTerm(text, chip.dataset.term ?? "");
    chip.classList.toggle("on", has);
    chip.setAttribute("aria-pressed", String(has));
    if (has) on += 1;
  }
  need("shot-count").textContent = String(on);
}

export function wireShotBuilder(): void {
  prompt().addEventListener("input", updateShotBuilder);
  need("shot-details").addEventListener("toggle", updateShotBuilder);
}
