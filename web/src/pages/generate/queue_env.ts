// The queue's real surroundings: the four providers, the Generate page's feedback and the announcements.
import { setCurrentOutputPath } from "../../core/current_output";
import { notifyDesktop } from "../../core/notify_desktop";
import { announceOutput } from "../../core/output_event";
import { pageHooks } from "../../core/page_hooks";
import { freeEngineMemory, interruptEngine, readSystemStats } from "../../engines/comfy/engine_control";
import { outputRoot, outputUrl } from "../../engines/comfy/output_url";
import { cancelNativeJob } from "../../engines/native/generate";
import { invoke } from "../../host/bridge";
import { runCloudImageJob, runCloudVideoJob } from "../../jobs/cloud_jobs";
import { runComfyJob } from "../../jobs/comfy_job";
import { queuedNativeJob, runNativeJob } from "../../jobs/native_job";
import { retryAfterOom } from "../../jobs/out_of_memory";
import { providerOf, queueBusy, setQueueEnv, type QueueEnv } from "../../jobs/queue_runner";
import { writeRecipeSidecar } from "../../recipes/recipe_sidecar";
import { sleep } from "../../core/sleep";
import { find } from "../../ui/el";
import { playDoneTone } from "./done_tone";
import { setProgress, showCancel, showError, setRunning } from "./feedback";
import { showResult } from "./result_pane";
import { renderQueueList, setQueueActions } from "../queue/queue_page";
import { joinStoryboard } from "../storyboard/storyboard_page";

function setRendering(on: boolean): void {
  invoke("set_rendering", { on }).catch(() => undefined);
}

export function installQueueEnv(): void {
  const env: QueueEnv = {
    branches: { native: runNativeJob, local: runComfyJob, cloud: runCloudImageJob, ltx: runCloudVideoJob },
    // A standalone job always starts: its branch waits for the engine and starts it when needed.
    canStart: async (job) => {
      const provider = providerOf(job);
      if (provider === "local") return (await readSystemStats()) !== undefined;
      return true;
    },
    now: () => Date.now(),
    progress: setProgress,
    showError,
    showCancel,
    setRunning,
    redraw: renderQueueList,
    setRendering,
    showResult: (job, item) => showResult(item, job.file),
    showLiveFrame: (item) => {
      const img = find<HTMLImageElement>("live-output");
      if (!img) return;
      img.src = outputUrl(item);
      img.hidden = false;
    },
    outputRoot,
    writeSidecar: writeRecipeSidecar,
    announceOutput: (path) => {
      setCurrentOutputPath(path);
      announceOutput(path);
    },
    joinStoryboard,
    playDoneTone,
    refreshLibrary: () => pageHooks.refreshLibrary(),
    notify: notifyDesktop,
    retryAfterOom: async (job) => void (await retryAfterOom(job, { freeEngineMemory, wait: sleep, showError })),
    stopEngineJob: (job) => {
      if (providerOf(job) === "native") void cancelNativeJob(queuedNativeJob);
      else interruptEngine().catch(() => undefined);
    },
  };
  setQueueEnv(env);
  setQueueActions({
    showJob: (job) => job.result && showResult(job.result, null),
    removed: () => {
      if (!queueBusy()) setRendering(false);
    },
  });
}
