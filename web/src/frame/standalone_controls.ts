// In the default standalone mode the ComfyUI-only controls are hidden.
import { standaloneMode } from "../presets/presets_config";
import { find } from "../ui/el";

export function hideComfyOnlyControls(): void {
  if (!standaloneMode()) return;
  const rowOf = (id: string) => find(id)?.closest<HTMLElement>(".settings-row") ?? find(id);
  for (const element of [
    find("caption-dl"),
    find("engine-open"),
    rowOf("engine-profile"),
    rowOf("packs-recompute"),
    find("presets-check"),
  ]) {
    element?.classList.add("legacy-only");
  }
  const use = find("models-use");
  if (use) use.textContent = "Use folder";
  find<HTMLInputElement>("shared-models")?.setAttribute("placeholder", "Folder that holds your models");
}
