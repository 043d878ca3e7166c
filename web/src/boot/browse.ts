// Browsing the studio while the engine starts: every control waits, navigation works.
import { pageHooks } from "../core/page_hooks";
import { pageState } from "../core/page_state";
import { setEngineState } from "../frame/engine_state";
import { el, find, need } from "../ui/el";
import { showSplash, showStudio } from "./splash";

const WAITING_CARDS = "Workflows will appear when the engine finishes loading.";
const STARTING_SUB = "Engine is starting. Browse your studio and library; generation unlocks when ready.";

type Control = HTMLButtonElement | HTMLSelectElement;
const disabledBefore = new Map<Control, boolean>();
let subtitleBefore: string | null = null;

function startupNote(): HTMLElement {
  const back = el("a", { href: "#" }, ["Return to startup"]);
  back.addEventListener("click", (e) => {
    e.preventDefault();
    showSplash();
  });
  return el("div", { id: "startup-note", class: "startup-note" }, [
    "Engine starting · Studio browsing is available. ",
    back,
  ]);
}

function setDropZoneInput(on: boolean): void {
  const drop = find("drop");
  if (!drop) return;
  drop.style.pointerEvents = on ? "" : "none";
  drop.tabIndex = on ? 0 : -1;
}

export async function browseWhileStarting(): Promise<void> {
  pageState.browsingWhileStarting = true;
  showStudio();
  setEngineState("Starting", "busy");
  setDropZoneInput(false);
  if (!find("startup-note")) need("app").querySelector('section.page[data-page="generate"]')?.prepend(startupNote());
  const sub = find("page-sub");
  if (sub) {
    subtitleBefore ??= sub.textContent;
    sub.textContent = STARTING_SUB;
  }
  holdControls();
  const cards = find("preset-cards");
  if (cards) cards.textContent = WAITING_CARDS;
  await Promise.allSettled([pageHooks.refreshLibrary(), pageHooks.refreshSettings(undefined)]);
  // The Library and Settings draw controls of their own; they wait like the rest.
  if (pageState.browsingWhileStarting) holdControls();
}

function holdControls(): void {
  for (const control of need("app").querySelectorAll<Control>("button, select")) {
    if (!disabledBefore.has(control)) disabledBefore.set(control, control.disabled);
    control.disabled = true;
  }
}

/** Gives every control back the state it had before browsing began. */
export function endBrowsing(): void {
  pageState.browsingWhileStarting = false;
  for (const [control, disabled] of disabledBefore) control.disabled = disabled;
  disabledBefore.clear();
  find("startup-note")?.remove();
  setDropZoneInput(true);
  const sub = find("page-sub");
  if (sub && subtitleBefore !== null) sub.textContent = subtitleBefore;
  subtitleBefore = null;
  const cards = find("preset-cards");
  if (cards?.textContent === WAITING_CARDS) cards.replaceChildren();
}
