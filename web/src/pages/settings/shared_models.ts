// "Use folder": another shared model folder, checked and stored by the program, then start-up runs again.
import { bootStudio } from "../../boot/boot_studio";
import { errorText } from "../../core/error_text";
import { pageHooks } from "../../core/page_hooks";
import { invoke } from "../../host/bridge";
import { queueBusy } from "../../jobs/queue_runner";
import { need } from "../../ui/el";
import { stopEngines } from "./engine_restart";

export const FOLDER_BUSY = "Finish or cancel the render queue and stop Live before changing the model folder.";

async function useModelFolder(path: string): Promise<void> {
  const status = need("shared-status");
  if (queueBusy() || pageHooks.livePreviewRuns()) {
    status.textContent = FOLDER_BUSY;
    return;
  }
  try {
    await invoke("set_root", { path });
    status.textContent = "Model folder saved. Applying…";
    await stopEngines();
  } catch (e) {
    status.textContent = errorText(e);
    return;
  }
  await bootStudio();
}

export function wireSharedModels(): void {
  const field = need<HTMLInputElement>("shared-models");
  need("models-use").addEventListener("click", () => void useModelFolder(field.value));
}
