// Browsing the studio while the engine starts: every control waits, navigation works.
import { pageHooks } from "../core/page_hooks";
import { browsingWhileStarting, setBrowsingWhileStarting } from "../core/startup_browsing";
import { setEngineState } from "../frame/engine_state";
import { need } from "../ui/el";
import { showStudio } from "./splash";

type Control = HTMLButtonElement | HTMLSelectElement;
const disabledBefore = new Map<Control, boolean>();

export async function browseWhileStarting(): Promise<void> {
  showStudio();
  setEngineState("Starting", "busy");
  holdControls();
  // The pages draw their own waiting state.
  setBrowsingWhileStarting(true);
  await Promise.allSettled([pageHooks.refreshLibrary(), pageHooks.refreshSettings(undefined)]);
  // The Library and Settings draw controls of their own; they wait like the rest.
  if (browsingWhileStarting()) holdControls();
}

function holdControls(): void {
  for (const control of need("app").querySelectorAll<Control>("button, select")) {
    if (!disabledBefore.has(control)) disabledBefore.set(control, control.disabled);
    control.disabled = true;
  }
}

/** Gives every control back the state it had before browsing began. */
export function endBrowsing(): void {
  for (const [control, disabled] of disabledBefore) control.disabled = disabled;
  disabledBefore.clear();
  setBrowsingWhileStarting(false);
}
