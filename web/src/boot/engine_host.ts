// The ComfyUI engine's process as start-up and the watchdog see it.
import { invoke, type EngineHealth } from "../host/bridge";
import { readText, STORAGE_KEYS } from "../core/storage";

export type EngineProfile = "fast" | "full";

export function engineProfile(): EngineProfile {
  return readText(STORAGE_KEYS.engineProfile) === "full" ? "full" : "fast";
}

/** The health record, or undefined when the command fails. */
export function engineHealth(): Promise<EngineHealth | undefined> {
  return invoke("engine_health").catch(() => undefined);
}

export function engineLogTail(lines: number): Promise<string> {
  return invoke("engine_log_tail", { lines }).catch(() => "");
}
