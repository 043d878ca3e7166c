// Starts the standalone engine when needed and waits until it accepts jobs. Callers that arrive
// while a wait runs join it, so the engine is never started twice and each caller hears the progress.
import { invoke } from "../../host/bridge";
import { sleep } from "../../core/sleep";
import { nativeEngineBack } from "./engine_lost";
import { readNativeHealth } from "./health";

const LIMIT_MS = 300_000;
const POLL_MS = 1_000;

export type ReadyReport = (text: string) => void;

let running: Promise<void> | null = null;
const reporters = new Set<ReadyReport>();

async function startAndWait(report: ReadyReport): Promise<void> {
  await invoke("native_start");
  const started = Date.now();
  for (;;) {
    const health = await readNativeHealth();
    if (health?.state === "ready") {
      nativeEngineBack();
      return;
    }
    if (health?.state === "error") throw new Error(`Zorv Engine failed to start: ${String(health.error ?? "")}`);
    const elapsed = Date.now() - started;
    if (elapsed > LIMIT_MS) {
      // An engine that never opened its port is still held: stop it, or the next start would only find it.
      await invoke("native_stop").catch(() => undefined);
      throw new Error("Zorv Engine did not start within 5 minutes. See logs/native-engine.log.");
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
