// A generation the page gave up on (an answer it cannot read, one too slow or too large) is stopped at
// the engine as Cancel stops it, so no file of a job reported failed lands in the output folder.
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import { sleep } from "../../core/sleep";
import { EngineLost } from "../../core/engine_lost_failure";
import { failureKind, invoke, type HttpReply } from "../../host/bridge";
import { nativeEngineEnded } from "./engine_lost";
import { JobRefused, jobStatusOf, nativeGet, nativePost, type NativeJobStatus } from "./native_http";

const LOOK_MS = 250;
/** A cancelled job ends at its next step; an engine that has not ended it after this many looks is stopped. */
const LOOKS = 40;
const FORGOTTEN: NativeJobStatus = { state: "cancelled", step: 0, steps: 0, files: [], message: "", caption: "" };

/** The job's state as the answer gives it; an engine that no longer knows the job has ended it. */
async function look(request: () => Promise<HttpReply>): Promise<NativeJobStatus | undefined> {
  try {
    const reply = await request();
    return reply.status === 404 ? { ...FORGOTTEN } : jobStatusOf(reply);
  } catch {
    return undefined;
  }
}

/** Removes what the job finished before the cancel reached it; the program refuses anything outside the folder. */
async function removeResults(files: readonly string[]): Promise<void> {
  for (const path of files) {
    await invoke("delete_output", { path }).catch((e: unknown) =>
      logLine(`Could not remove ${path} of an abandoned job: ${errorText(e)}`),
    );
  }
}

/**
 * Whether a failure may leave its job running at the engine: one of the submission too, whose answer
 * never came. An engine found gone was stopped already, one that refused the job took none, and a
 * port another program holds was sent nothing.
 */
export function mayHaveLeftJob(failure: unknown): boolean {
  return !(failure instanceof EngineLost) && !(failure instanceof JobRefused) && failureKind(failure) !== "busy";
}

/** Cancels the job, waits for its end and removes its results; an engine that cannot say it ended is stopped. */
export async function abandonNativeJob(id: string): Promise<void> {
  const path = `/v1/jobs/${encodeURIComponent(id)}`;
  let status = await look(() => nativePost(`${path}/cancel`, {}));
  for (let n = 0; n < LOOKS; n++) {
    if (status?.state === "done") return removeResults(status.files);
    if (status?.state === "cancelled" || status?.state === "error") return;
    await sleep(LOOK_MS);
    status = await look(() => nativeGet(path));
  }
  // Stopping ends its whole group, and the program removes what it was still writing.
  logLine(`Zorv Engine did not end abandoned job ${id}; stopping it`);
  nativeEngineEnded();
  await invoke("native_stop").catch(() => undefined);
}
