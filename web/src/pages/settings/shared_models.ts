// "Use folder": another shared model folder, checked and stored by the program, then start-up runs again.
import { bootStudio } from "../../boot/boot_studio";
import { errorText } from "../../core/error_text";
import { pageHooks } from "../../core/page_hooks";
import { invoke } from "../../host/bridge";
import { pressQueuing } from "../../jobs/press_queuing";
import { queueBusy } from "../../jobs/queue_runner";
import { need } from "../../ui/el";
import { onPress } from "../../ui/press_guard";
import { showMessage } from "../../ui/message_line";
import { stopEngines } from "./engine_restart";

export const FOLDER_BUSY = "Finish or cancel the render queue and stop Live before changing the model folder.";

async function useModelFolder(path: string): Promise<void> {
  const status = need("shared-status");
  if (queueBusy() || pressQueuing() || pageHooks.livePreviewRuns()) {
    showMessage(status, FOLDER_BUSY);
    return;
  }
  try {
    await invoke("set_root", { path });
    showMessage(status, "Model folder saved. Applying…");
    await stopEngines();
  } catch (e) {
    showMessage(status, errorText(e));
    return;
  }
  await bootStudio();
  // Start-up shows its own failure on the splash; the studio back on screen means the folder is in use.
  status.textContent = need("app").hidden
    ? "Model folder saved; the engines did not start with it."
    : "Model folder applied: the engines restarted with it.";
}

export function wireSharedModels(): void {
  const field = need<HTMLInputElement>("shared-models");
  // One start-up at a time: a second press while the engines restart does nothing.
  onPress(need("models-use"), () => useModelFolder(field.value));
}
