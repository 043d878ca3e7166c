// The Presets page: its Reload link and check button, and the cards following the presets and the current one.
import { bootStudio } from "../../boot/boot_studio";
import { watchStartupBrowsing } from "../../core/startup_browsing";
import { need } from "../../ui/el";
import { checkAllPresets } from "../../presets/check_presets";
import { standaloneMode } from "../../presets/presets_config";
import { watchCurrentPreset } from "../../presets/current_preset";
import { watchPresets } from "../../presets/preset_list";
import { markCurrentCard, renderPresetCards, showCardsWaiting } from "./preset_cards";

export function wirePresetsPage(): void {
  need("presets-reload").addEventListener("click", (e) => {
    e.preventDefault();
    void bootStudio();
  });
  const check = need("presets-check");
  check.addEventListener("click", () => void checkAllPresets());
  // Checking workflows needs the ComfyUI engine.
  if (standaloneMode()) check.classList.add("legacy-only");
  watchPresets(renderPresetCards);
  watchCurrentPreset(markCurrentCard);
  watchStartupBrowsing(showCardsWaiting);
}
