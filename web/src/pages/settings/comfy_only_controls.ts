// In the default standalone mode Settings hides its ComfyUI-only controls and words the models folder
// for the bundled engine.
import { standaloneMode } from "../../presets/presets_config";
import { need } from "../../ui/el";

export function hideComfyOnlyControls(): void {
  if (!standaloneMode()) return;
  const rowOf = (id: string) => need(id).closest<HTMLElement>(".settings-row") ?? need(id);
  for (const element of [need("caption-dl"), need("engine-open"), rowOf("engine-profile"), rowOf("packs-recompute")]) {
    element.classList.add("legacy-only");
  }
  need("models-use").textContent = "Use folder";
  need("shared-models").setAttribute("placeholder", "Folder that holds your models");
}
