// The mode the page shows: the page's state, the mode bar's buttons, and the preset picker built for it.
import { type ModeName } from "../../presets/preset_mode";
import { need } from "../../ui/el";
import { generateState } from "./generate_state";
import { buildPresetPicker } from "./preset_picker";

export const modeButtons = () => need("mode-bar").querySelectorAll<HTMLButtonElement>("button[data-kind]");

/** Shows `mode` as current, rebuilding the picker when it changed; whether it changed. */
export function showMode(mode: ModeName): boolean {
  const changed = mode !== generateState.currentMode;
  generateState.currentMode = mode;
  for (const button of modeButtons()) {
    const on = button.dataset.kind === mode;
    button.classList.toggle("on", on);
    button.setAttribute("aria-selected", String(on));
  }
  if (changed || need("preset-groups").childElementCount === 0) buildPresetPicker();
  return changed;
}
