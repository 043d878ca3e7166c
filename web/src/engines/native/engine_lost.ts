// The standalone engine gone in the middle of a job: one sentence for every page, and a state the frame shows.
// Gone is killed (its port closed) or hung (its port taken, its health unanswered); either way its
// process group is ended, so nothing it still runs writes a file for a job reported failed.
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import { ENGINE_LOST_TEXT, EngineLost } from "../../core/engine_lost_failure";
import { sleep } from "../../core/sleep";
import { failureKind, invoke, reworded } from "../../host/bridge";

export const STOPPED_ANSWERING_TEXT = "The engine stopped answering during the render.";

/** A job's request still out after this long asks whether the engine answers at all. */
const HEALTH_AFTER_MS = 2_000;

let lost = false;
let started = false;
const watchers = new Set<(lost: boolean) => void>();

/** Whether the last job found the engine gone and no start has brought it back since. */
export function nativeEngineLost(): boolean {
  return lost;
}

/** Whether the engine has been ready since the page loaded: it starts with the first job that needs it. */
export function nativeEngineStarted(): boolean {
  return started;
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

/** The engine was found ended (before it was ready, say). */
export function nativeEngineEnded(): void {
  setLost(true);
}

/** The engine answers again. */
export function nativeEngineBack(): void {
  started = true;
  setLost(false);
}

// A request the engine never answered, or did not answer within its limit.
function isTransportFailure(e: unknown): boolean {
  const kind = failureKind(e);
  return kind === "engine_lost" || kind === "timed_out";
}

/** Whether the engine answers its health record (the program gives that request a few seconds). */
async function answersHealth(): Promise<boolean> {
  try {
    return (await invoke("native_get", { path: "/v1/health" })).status === 200;
  } catch {
    return false;
  }
}

class EngineSilent extends Error {
  override readonly name = "EngineSilent";
}

/** Rejects with the reason once the engine stops answering while `pending` is out; else never settles. */
async function silenceDuring(pending: Promise<unknown>): Promise<never> {
  let out = true;
  pending.then(
    () => (out = false),
    () => (out = false),
  );
  for (;;) {
    await sleep(HEALTH_AFTER_MS);
    if (!out) return new Promise<never>(() => undefined);
    if (!(await answersHealth()) && out) throw new EngineSilent("no answer to its health check");
  }
}

/** Says the engine is gone, ends what is left of it, and answers the one sentence as the failure. */
async function engineGone(detail: string, cause: unknown): Promise<EngineLost> {
  logLine(`Zorv Engine lost: ${detail}`);
  setLost(true);
  // Its whole group goes, and the program removes what it was still writing.
  await invoke("native_stop").catch(() => undefined);
  return new EngineLost(ENGINE_LOST_TEXT.standalone, { cause });
}

/** Runs one request of a job; an engine that vanished or hung fails with the one sentence, its detail in the app log. */
export async function jobRequest<T>(request: () => Promise<T>): Promise<T> {
  const pending = request();
  try {
    return await Promise.race([pending, silenceDuring(pending)]);
  } catch (e) {
    const detail = errorText(e);
    if (!(e instanceof EngineSilent) && !isTransportFailure(e)) throw e;
    // An answer that trickles past the limit is a slow answer: the engine is gone only when its health is too.
    if (!(e instanceof EngineSilent) && failureKind(e) === "timed_out" && (await answersHealth())) {
      logLine(`Zorv Engine answered a job's request too slowly: ${detail}`);
      throw reworded(e, STOPPED_ANSWERING_TEXT);
    }
    throw await engineGone(detail, e);
  }
}
