// Starts the standalone engine when needed and waits until it accepts jobs. Callers that arrive
// while a wait runs join it, so the engine is never started twice and each caller hears the progress.
import { HostFailure, invoke, type EngineHealth } from "../../host/bridge";
import { logLine } from "../../core/app_log";
import { engineExited } from "../../core/engine_exited";
import { ENGINE_LOST_TEXT, EngineLost } from "../../core/engine_lost_failure";
import { sleep } from "../../core/sleep";
import { nativeEngineBack, nativeEngineEnded } from "./engine_lost";
import { probeNativeHealth } from "./health";

const LIMIT_MINUTES = 5;
const LIMIT_MS = LIMIT_MINUTES * 60_000;
const POLL_MS = 1_000;

export type ReadyReport = (text: string) => void;

let running: Promise<void> | null = null;
const reporters = new Set<ReadyReport>();

/** The engine ended before it was ready: the sentence, and the last line of its log as its own words; the rest in the app log. */
function endedWhileStarting(health: EngineHealth & { exit_code: number }): EngineLost {
  logLine(`Zorv Engine stopped while starting (exit ${health.exit_code}): ${health.reason}`);
  nativeEngineEnded();
  const last = health.reason.split("\n").at(-1)?.trim() ?? "";
  return new EngineLost(ENGINE_LOST_TEXT.starting, { engineWords: last });
}

async function startAndWait(report: ReadyReport): Promise<void> {
  await invoke("native_start");
  const started = performance.now();
  let restarted = false;
  for (;;) {
    const health = await probeNativeHealth();
    if (health === "silent" && !restarted) {
      // Our engine holds its port and answers nothing: it hung. A fresh one takes its place, once.
      restarted = true;
      logLine("Zorv Engine does not answer its health check; starting it again");
      await invoke("native_stop");
      await invoke("native_start");
      continue;
    }
    if (health !== "silent" && health?.state === "ready") {
      nativeEngineBack();
      return;
    }
    if (health !== "silent" && health?.state === "error")
      throw new HostFailure(`Zorv Engine failed to start: ${String(health.error ?? "")}`, "engine_lost");
    // The program sees its child end at once; waiting on for its port would only count to the limit.
    const held = await invoke("native_health").catch(() => undefined);
    if (engineExited(held)) throw endedWhileStarting(held);
    const elapsed = performance.now() - started;
    if (elapsed > LIMIT_MS) {
      // An engine that never opened its port is still held: stop it, or the next start would only find it.
      await invoke("native_stop").catch(() => undefined);
      throw new HostFailure(
        `Zorv Engine did not start within ${LIMIT_MINUTES} minutes. See logs/native-engine.log.`,
        "timed_out",
      );
    }
    report(`Loading Zorv Engine · ${Math.round(elapsed / 1000)} s`);
    await sleep(POLL_MS);
  }
}

export function waitNativeReady(report: ReadyReport): Promise<void> {
  reporters.add(report);
  running ??= startAndWait((text) => reporters.forEach((r) => r(text))).finally(() => {
    running = null;
    reporters.clear();
  });
  return running.finally(() => reporters.delete(report));
}
