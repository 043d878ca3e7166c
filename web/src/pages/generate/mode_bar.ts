// The mode bar: which kind of result the page offers presets for.
import { presetList } from "../../presets/preset_list";
import { presetMode, type ModeName } from "../../presets/preset_mode";
import { isModeName } from "./modes";
import { quickPresets } from "./quick_presets";
import { selectPreset } from "./select_preset";
import { presetsConfig } from "../../presets/presets_config";
import { modeButtons, showMode } from "./shown_mode";

/** Makes `mode` current; with `pick`, a changed mode also selects its first quick preset (or first preset). */
export function setMode(mode: ModeName, pick = true): void {
  const changed = showMode(mode);
  if (!pick || !changed) return;
  const first = quickPresets(mode, presetList, presetsConfig())[0] ?? presetList.find((p) => presetMode(p) === mode);
  if (first) selectPreset(first);
}

export function wireModeBar(): void {
  for (const button of modeButtons()) {
    button.addEventListener("click", () => {
      const kind = button.dataset.kind;
      if (isModeName(kind)) setMode(kind);
    });
  }
}
