// Supervises the ComfyUI engine while the studio is shown and restarts it when it dies, at most
// three times in a row. It never throws: restart failures only reach the log.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { pageState } from "../core/page_state";
import { sleep } from "../core/sleep";
import { browsingWhileStarting } from "../core/startup_browsing";
import { readSystemStats } from "../engines/comfy/engine_control";
import { comfyClientId } from "../engines/comfy/submit_prompt";
import { setEngineState } from "../frame/engine_state";
import { invoke, notify } from "../host/bridge";
import { standaloneMode } from "../presets/presets_config";
import { need } from "../ui/el";
import { engineExited } from "../core/engine_exited";
import { engineHealth, engineProfile } from "./engine_host";
import { hasPendingJobs } from "../jobs/job_list";
import { loseRunningJob, runQueue } from "../jobs/queue_runner";

const TICK_MS = 15_000;
const MAX_RESTARTS = 3;
const RESTART_POLLS = 200;
const RESTART_POLL_MS = 3_000;

let restarting = false;
let restarts = 0;

function exitNotice(reason: string, code: number): string {
  const last =
    reason
      .split(/\r?\n/)
      .map((l) => l.trim())
      .filter((l) => l !== "")
      .at(-1) ?? "";
  return `Engine stopped: ${last || `exit ${code}`}`;
}

async function restartEngine(): Promise<void> {
  restarting = true;
  restarts += 1;
  try {
    setEngineState("Restarting", "busy");
    await invoke("engine_stop");
    await invoke("engine_start", { profile: engineProfile() });
    for (let i = 0; i < RESTART_POLLS && !(await readSystemStats()); i++) {
      await sleep(RESTART_POLL_MS);
      const health = await engineHealth();
      if (engineExited(health)) {
        try {
          notify("Tolvane", exitNotice(health.reason, health.exit_code));
        } catch {
          // notifications are a courtesy
        }
        break;
      }
    }
    if (await readSystemStats()) {
      restarts = 0;
      await invoke("ws_start", { clientId: comfyClientId });
    }
  } catch (e) {
    logLine(`watchdog restart failed ${errorText(e)}`);
  } finally {
    restarting = false;
  }
}

/** The engine found answering after the watchdog lost it: by a tick, or by a start-up run from Settings. */
export function engineBack(): void {
  pageState.engineDown = false;
  // A start-up that brought the engine back ends the row of restarts, so a later loss is restarted again.
  restarts = 0;
  setEngineState("Ready");
  logLine("watchdog: engine back");
  if (hasPendingJobs()) void runQueue();
}

function markDown(): void {
  if (!pageState.engineDown) {
    pageState.engineDown = true;
    logLine("watchdog: engine down");
  }
  setEngineState("Off", "off");
}

export async function watchdogTick(): Promise<void> {
  if (browsingWhileStarting() || standaloneMode() || need("app").hidden) return;
  if (await readSystemStats()) {
    if (pageState.engineDown) engineBack();
    return;
  }
  markDown();
  loseRunningJob();
  if (restarting || restarts >= MAX_RESTARTS) return;
  await restartEngine();
}

const tick = (): void => void watchdogTick().catch((e: unknown) => logLine(`watchdog: ${errorText(e)}`));

/**
 * A job found the engine gone: it is said at once, so no job pressed meanwhile is sent to it, and it is
 * restarted now, not at the next tick.
 */
export function engineGone(): void {
  markDown();
  tick();
}

export function startWatchdog(): void {
  setInterval(tick, TICK_MS);
}
