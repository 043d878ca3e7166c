// The queue wired into the page: its surroundings, the Cancel buttons, Generate and its shortcut's hook.
import { registerPageHooks } from "../../core/page_hooks";
import type { PressControls } from "../../jobs/generate_press";
import { scanModelFiles } from "../../jobs/model_scan";
import { cancelCurrentJob, failRunningJob, runQueue } from "../../jobs/queue_runner";
import { hasPendingJobs } from "../../jobs/render_job";
import { need } from "../../ui/el";
import { queueGeneration } from "../generate/queue_generation";
import { installQueueEnv } from "../generate/queue_env";
import { renderQueueList } from "./queue_page";

/** Generate from the button or Ctrl+Enter; the controls are read at once, before anything waits. */
export function generateNow(read: () => PressControls): void {
  void queueGeneration(read());
}

export function wireQueue(read: (() => PressControls) | null, afterScan: () => void = () => undefined): void {
  installQueueEnv();
  need("cancel").addEventListener("click", cancelCurrentJob);
  if (read) {
    need("generate").addEventListener("click", () => generateNow(read));
    // Ctrl+Enter reaches this through the studio's shortcut table.
    registerPageHooks({ generateNow: () => generateNow(read) });
  }
  registerPageHooks({
    runQueue: () => void runQueue(),
    hasPendingJobs,
    failRunningJob,
    redrawQueue: renderQueueList,
    startModelScan: () => void scanModelFiles(afterScan),
  });
  renderQueueList();
}
