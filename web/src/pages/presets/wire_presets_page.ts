// The Presets page's Reload link and its check button.
import { bootStudio } from "../../boot/boot_studio";
import { need } from "../../ui/el";
import { checkAllPresets } from "./preset_cards";

export function wirePresetsPage(): void {
  need("presets-reload").addEventListener("click", (e) => {
    e.preventDefault();
    void bootStudio();
  });
  need("presets-check").addEventListener("click", () => void checkAllPresets());
}
