// Generate and Cancel, Ctrl+Enter's hook, and the parts of the page the queue reports into: the progress
// strip, the error box, the result pane and the done tone.
import { registerPageHooks } from "../../core/page_hooks";
import { labelActionButton } from "../../frame/action_labels";
import { cancelCurrentJob } from "../../jobs/queue_runner";
import { registerQueueView } from "../../jobs/queue_views";
import { need } from "../../ui/el";
import { playDoneTone } from "./done_tone";
import { hideError, setProgress, showCancel, showError, setRunning } from "./feedback";
import { queueGeneration } from "./queue_generation";
import type { GenerateControls } from "./read_controls";
import { showResult } from "./result_pane";

/**
 * Generate from the button or Ctrl+Enter; the controls are read at once, before anything waits. A typed
 * number that shows what it does not hold stops the press, so no job runs on a value not in sight.
 */
function generateNow(read: () => GenerateControls): void {
  const controls = read();
  if (controls.numbersProblem) showError(controls.numbersProblem);
  else void queueGeneration(controls);
}

export function wireQueueControls(read: () => GenerateControls): void {
  need("cancel").addEventListener("click", cancelCurrentJob);
  const generate = need("generate");
  labelActionButton(generate, "generate");
  generate.addEventListener("click", () => generateNow(read));
  // The palette and Ctrl+Enter reach this through the studio's action table.
  registerPageHooks({ generateNow: () => generateNow(read) });
  registerQueueView({
    progress: setProgress,
    showError,
    showCancel,
    setRunning,
    // A render that succeeds ends what an earlier failure said (an engine lost, say): it is past.
    showResult: (item, source) => {
      hideError();
      showResult(item, source);
    },
    playDoneTone,
  });
}
