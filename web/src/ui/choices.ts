// Drop-downs refilled from a listing, and the pages' "shown again" signal.
import { el } from "./el";

export interface Choice {
  label: string;
  value: string;
}

/** Rebuilds the options; `keep` stays chosen while it is listed, otherwise the first entry is. */
export function fillChoices(select: HTMLSelectElement, choices: readonly Choice[], keep?: string): void {
  select.replaceChildren(...choices.map((c) => el("option", { value: c.value }, [c.label])));
  const kept = keep !== undefined && choices.some((c) => c.value === keep);
  select.selectedIndex = choices.length === 0 ? -1 : kept ? choices.findIndex((c) => c.value === keep) : 0;
}

/** Calls `shown` each time the frame shows the page (its section gains the class "on"). */
export function whenShown(section: HTMLElement, shown: () => void): void {
  let on = section.classList.contains("on");
  new MutationObserver(() => {
    const now = section.classList.contains("on");
    if (now && !on) shown();
    on = now;
  }).observe(section, { attributes: true, attributeFilter: ["class"] });
}

/** Hands out tokens so that only the newest of overlapping requests applies its answer. */
export function latestOnly(): () => () => boolean {
  let newest = 0;
  return () => {
    const mine = ++newest;
    return () => mine === newest;
  };
}

/** Shows a slider's value in its output element as it moves. */
export function mirrorSlider(slider: HTMLInputElement, shown: HTMLElement): void {
  const show = () => (shown.textContent = slider.value);
  slider.addEventListener("input", show);
  show();
}

/** A slider's value as sent (a slider always holds one inside its bounds). */
export const numberOf = (slider: HTMLInputElement): number => Number(slider.value);
