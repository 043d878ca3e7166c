// "Recompute packs from presets": which node packs the engine loads in its Fast profile.
import { computeEnginePacks } from "../../presets/engine_packs";
import { presetList } from "../../presets/preset_list";
import { need } from "../../ui/el";

export async function recomputeEnginePacks(): Promise<void> {
  need("packs-info").textContent = await computeEnginePacks(presetList);
}

export function wireEnginePacks(): void {
  // A failed write is left to the page's handler of unhandled failures, which logs it.
  need("packs-recompute").addEventListener("click", () => void recomputeEnginePacks());
}
