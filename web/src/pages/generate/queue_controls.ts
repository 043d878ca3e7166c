// Generate and Cancel, Ctrl+Enter's hook, and the parts of the page the queue reports into: the progress
// strip, the error box, the result pane and the done tone.
import { registerPageHooks } from "../../core/page_hooks";
import { labelActionButton } from "../../frame/action_labels";
import type { PressControls } from "../../jobs/generate_press";
import { cancelCurrentJob } from "../../jobs/queue_runner";
import { registerQueueView } from "../../jobs/queue_views";
import { need } from "../../ui/el";
import { playDoneTone } from "./done_tone";
import { hideError, setProgress, showCancel, showError, setRunning } from "./feedback";
import { queueGeneration } from "./queue_generation";
import { showResult } from "./result_pane";

/** Generate from the button or Ctrl+Enter; the controls are read at once, before anything waits. */
function generateNow(read: () => PressControls): void {
  void queueGeneration(read());
}

export function wireQueueControls(read: () => PressControls): void {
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
