// The queue's real surroundings: the providers, the program's flags and announcements, and the
// views the pages registered.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { notifyDesktop } from "../core/notify_desktop";
import { announceOutput } from "../core/output_event";
import { pageHooks } from "../core/page_hooks";
import { pageState } from "../core/page_state";
import { sleep } from "../core/sleep";
import { freeEngineMemory, interruptEngine, readSystemStats } from "../engines/comfy/engine_control";
import { outputRoot } from "../engines/comfy/output_url";
import { cancelNativeJob } from "../engines/native/generate";
import { failureKind, invoke, reworded } from "../host/bridge";
import { queuedNativeJob } from "./native_job";
import { retryAfterOom } from "./out_of_memory";
import { queueViews } from "./queue_views";
import { providerOf } from "./providers";
import { OUTSIDE_RESULT_TEXT, setQueueEnv } from "./queue_runner";
import { writeRecipeSidecar } from "./recipe_sidecar";

/** `engineGone` is the engine watchdog's, which sits above the queue. */
export function installQueueEnv(engineGone: () => void): void {
  setQueueEnv({
    ...queueViews,
    run: (job, ctx) => providerOf(job).run(job, ctx),
    // Only a ComfyUI job waits for its engine: a standalone job's branch starts the engine when needed.
    canStart: async (job) => providerOf(job).engine !== "comfy" || (await readSystemStats()) !== undefined,
    now: () => performance.now(),
    setRendering: (on) => {
      invoke("set_rendering", { on }).catch(() => undefined);
    },
    outputRoot,
    checkResult: async (path, madeSince) => {
      try {
        await invoke("output_file", madeSince === undefined ? { path } : { path, madeSince });
      } catch (e) {
        logLine(`A job's result ${path} is not a new file in the output folder: ${errorText(e)}`);
        // An earlier render named as this job's: the program's sentence says so.
        if (failureKind(e) === "already_exists") throw e;
        throw reworded(e, OUTSIDE_RESULT_TEXT);
      }
    },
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
      if (providerOf(job).engine === "standalone") void cancelNativeJob(queuedNativeJob);
      else interruptEngine().catch(() => undefined);
    },
    engineGone,
    engineKnownDown: (job) => providerOf(job).engine === "comfy" && pageState.engineDown,
  });
}
