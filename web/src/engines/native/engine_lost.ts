// The standalone engine gone in the middle of a job: one sentence for every page, and a state the frame shows.
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import { ENGINE_LOST_TEXT, EngineLost } from "../../core/engine_lost_failure";

let lost = false;
const watchers = new Set<(lost: boolean) => void>();

/** Whether the last job found the engine gone and no start has brought it back since. */
export function nativeEngineLost(): boolean {
  return lost;
}

/** Calls `watch` whenever the engine is found gone or is back. */
export function watchNativeEngineLost(watch: (lost: boolean) => void): void {
  watchers.add(watch);
}

function setLost(value: boolean): void {
  if (lost === value) return;
  lost = value;
  watchers.forEach((w) => w(value));
}

/** The engine answers again. */
export function nativeEngineBack(): void {
  setLost(false);
}

// The program's words for a request the engine never answered; a slow engine is not a lost one.
function isTransportFailure(detail: string): boolean {
  return /^error (sending request|decoding response body)/.test(detail) && !detail.includes("timed out");
}

/** Runs one request of a job; an engine that vanished fails with the one sentence, its detail in the app log. */
export async function jobRequest<T>(request: () => Promise<T>): Promise<T> {
  try {
    return await request();
  } catch (e) {
    const detail = errorText(e);
    if (!isTransportFailure(detail)) throw e;
    logLine(`Zorv Engine lost: ${detail}`);
    setLost(true);
    throw new EngineLost(ENGINE_LOST_TEXT.standalone, { cause: e });
  }
}
