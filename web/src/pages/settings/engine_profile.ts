// The ComfyUI engine profile: stored at once, used by the next engine start.
import { engineProfile } from "../../boot/engine_host";
import { STORAGE_KEYS, writeText } from "../../core/storage";
import { need } from "../../ui/el";

export function showStoredProfile(): void {
  need<HTMLSelectElement>("engine-profile").value = engineProfile();
}

export function wireEngineProfile(): void {
  const select = need<HTMLSelectElement>("engine-profile");
  select.addEventListener("change", () => writeText(STORAGE_KEYS.engineProfile, select.value));
  showStoredProfile();
}
