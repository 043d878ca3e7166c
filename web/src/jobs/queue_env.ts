// The queue's real surroundings: the four providers, the program's flags and announcements, and the
// views the pages registered.
import { notifyDesktop } from "../core/notify_desktop";
import { announceOutput } from "../core/output_event";
import { pageHooks } from "../core/page_hooks";
import { sleep } from "../core/sleep";
import { freeEngineMemory, interruptEngine, readSystemStats } from "../engines/comfy/engine_control";
import { outputRoot } from "../engines/comfy/output_url";
import { cancelNativeJob } from "../engines/native/generate";
import { invoke } from "../host/bridge";
import { runCloudImageJob, runCloudVideoJob } from "./cloud_jobs";
import { runComfyJob } from "./comfy_job";
import { queuedNativeJob, runNativeJob } from "./native_job";
import { retryAfterOom } from "./out_of_memory";
import { queueViews } from "./queue_views";
import { providerOf, setQueueEnv } from "./queue_runner";
import { writeRecipeSidecar } from "./recipe_sidecar";

export function installQueueEnv(): void {
  setQueueEnv({
    ...queueViews,
    branches: { native: runNativeJob, local: runComfyJob, cloud: runCloudImageJob, ltx: runCloudVideoJob },
    // A standalone job always starts: its branch waits for the engine and starts it when needed.
    canStart: async (job) => {
      const provider = providerOf(job);
      if (provider === "local") return (await readSystemStats()) !== undefined;
      return true;
    },
    now: () => Date.now(),
    setRendering: (on) => {
      invoke("set_rendering", { on }).catch(() => undefined);
    },
    outputRoot,
    writeSidecar: writeRecipeSidecar,
    announceOutput,
    refreshLibrary: () => pageHooks.refreshLibrary(),
    notify: notifyDesktop,
    retryAfterOom: async (job) =>
      void (await retryAfterOom(job, {
        freeEngineMemory,
        wait: sleep,
        showError: (text) => queueViews.showError(text),
      })),
    stopEngineJob: (job) => {
      if (providerOf(job) === "native") void cancelNativeJob(queuedNativeJob);
      else interruptEngine().catch(() => undefined);
    },
  });
}
