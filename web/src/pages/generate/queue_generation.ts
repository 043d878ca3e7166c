// The Generate press: refusals, the battery notice, the prompt history, then the jobs queued.
import { browsingWhileStarting } from "../../core/startup_browsing";
import { invoke } from "../../host/bridge";
import { pressJobs, pressRefusal, type PressControls } from "../../jobs/generate_press";
import { pressQueuing, whileQueuing } from "../../jobs/press_queuing";
import { addPromptHistory } from "../../jobs/prompt_history";
import { runQueue } from "../../jobs/queue_runner";
import { appendJob } from "../../jobs/job_list";
import { hideError, showError } from "./feedback";

const STARTING = "The engine is still starting. Generation becomes available when ready.";
const ON_BATTERY = "Laptop is on battery: the GPU runs at reduced clocks. Plug in for full speed. Continuing anyway.";

async function onBattery(): Promise<boolean> {
  try {
    const status = await invoke("rtx_status");
    return status?.on_battery === true;
  } catch {
    return false;
  }
}

/**
 * `controls` were read at the press, before anything here waits. A press while the previous one is still
 * being queued is the same press twice (a double click) and queues nothing more.
 */
export async function queueGeneration(controls: PressControls): Promise<void> {
  if (browsingWhileStarting() || !controls.preset) {
    showError(STARTING);
    return;
  }
  if (pressQueuing()) return;
  hideError();
  const refusal = pressRefusal(controls);
  if (refusal) {
    showError(refusal);
    return;
  }
  await whileQueuing(async () => {
    if (await onBattery()) showError(ON_BATTERY);
    addPromptHistory(controls.prompt);
    pressJobs(controls).forEach(appendJob);
  });
  await runQueue();
}
