// The preset picker's controls, wired once: a quick preset's button or the list of every preset makes
// that preset current. The buttons are rebuilt with each mode, so their clicks are taken on the area.
import { presetList } from "../../presets/preset_list";
import { need } from "../../ui/el";
import { selectPreset } from "./select_preset";

function pick(id: string | undefined): void {
  const chosen = presetList.find((p) => p.id === id);
  if (chosen) selectPreset(chosen);
}

export function wirePresetPicker(): void {
  need("preset-groups").addEventListener("click", (e) => {
    const button = e.target instanceof Element ? e.target.closest<HTMLElement>("button[data-preset]") : null;
    if (button) pick(button.dataset.preset);
  });
  const all = need<HTMLSelectElement>("preset-all");
  all.addEventListener("change", () => pick(all.value));
}
