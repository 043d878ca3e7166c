// Runs one prompt on the engine and follows it to its end through its messages and its history.
import { HostFailure, listen, type OutputItem } from "../../host/bridge";
import { scalarText } from "../../core/scalar_text";
import { parseJson } from "./engine_http";
import { outputValues, readHistoryAnswer, readHistoryEntry, type HistoryEntry } from "./history";
import { logLine } from "../../core/app_log";
import { queuePrompt, type Refusal } from "./submit_prompt";
import { type ApiPrompt } from "./types";
import { isRecord } from "../../core/is_record";
import { type JobProgress } from "../../core/job_progress";
import { ENGINE_LOST_TEXT } from "../../core/engine_lost_failure";
import { executionErrorText, historyExecutionError, isOutOfMemoryError, nodeErrorTexts } from "./node_errors";

const HISTORY_POLL_MS = 5000;
const ENGINE_ERROR_TEXT = "Engine reported an error. Open the engine console in Settings.";
export const HISTORY_UNREADABLE_TEXT = "ComfyUI finished, but its answer about the prompt's output could not be read.";
const MEDIA_NAME = /\.(mp4|webm|mov|png|jpg|jpeg|webp)$/i;

export interface RunOptions {
  /** Aborting settles the wait as failed; a text reason is reported, else the engine-lost sentence. */
  signal?: AbortSignal;
}

/** The nodes the engine left out of a prompt it queued anyway; empty when it left out none. */
export function skippedNodesMessage(nodeErrors: Record<string, unknown>, prompt: ApiPrompt): string {
  const nodes = nodeErrorTexts(nodeErrors, prompt);
  return nodes.length === 0 ? "" : `The engine ran only part of the workflow. Failed nodes: ${nodes.join("; ")}`;
}

export const PROMPT_FAILED_TEXT = "ComfyUI failed to take the prompt. Open Settings, check the engine log.";

/**
 * The engine's reason for refusing a prompt, with the first node it names; a server fault or a page of
 * HTML says so in one sentence.
 */
export function promptRefusalMessage({ status, body }: Refusal, prompt: ApiPrompt): string {
  const parsed = parseJson(body);
  if (!isRecord(parsed)) {
    if (status < 500 && !body.trimStart().startsWith("<")) return body;
    logLine(`ComfyUI answered the prompt with HTTP ${status}: ${body.slice(0, 200)}`);
    return PROMPT_FAILED_TEXT;
  }
  const error = parsed.error;
  let message = body;
  if (isRecord(error) && typeof error.message === "string") message = error.message;
  else if (typeof error === "string") message = error;
  const node = nodeErrorTexts(parsed.node_errors, prompt)[0];
  return node === undefined ? message : `${message} — ${node}`;
}

function mediaItems(entry: HistoryEntry | undefined): OutputItem[] {
  if (!entry) return [];
  const items: OutputItem[] = [];
  for (const list of outputValues(entry)) {
    if (!Array.isArray(list)) continue;
    for (const item of list) {
      if (isRecord(item) && typeof item.filename === "string" && MEDIA_NAME.test(item.filename)) {
        items.push(item as unknown as OutputItem);
      }
    }
  }
  return items;
}

interface Message {
  type?: string;
  data?: Record<string, unknown>;
}

/** Hands the socket's messages to one receiver, keeping those that arrive before it is given. */
function messageRoute(): { route: (receiver: (payload: unknown) => void) => void; stop: () => void } {
  const early: unknown[] = [];
  let receiver: ((payload: unknown) => void) | undefined;
  const stop = listen("comfy-ws", (payload) => (receiver ? receiver(payload) : void early.push(payload)));
  return {
    route(next) {
      receiver = next;
      for (const payload of early.splice(0)) next(payload);
    },
    stop,
  };
}

interface Ended {
  steps: number;
  /** The outputs the "executed" messages announced, by node, as a history entry holds them. */
  executed: HistoryEntry;
}

/** Resolves on success, with null on failure (whose reason has been reported already). */
function waitForEnd(
  promptId: string,
  prompt: ApiPrompt,
  report: (p: JobProgress) => void,
  signal: AbortSignal | undefined,
  route: (receiver: (payload: unknown) => void) => void,
): Promise<Ended | null> {
  return new Promise<Ended | null>((resolve) => {
    let settled = false;
    let steps = 0;
    const executed: Record<string, Record<string, unknown>> = {};
    const fail = (message: string, more: Pick<JobProgress, "kind" | "outOfMemory"> = {}): void => {
      report({ step: 0, steps: 0, status: "error", message, ...more });
      settle(false);
    };
    const failExecution = (error: Record<string, unknown>): void =>
      fail(executionErrorText(error, prompt), isOutOfMemoryError(error) ? { outOfMemory: true } : {});
    // The queue aborts with the failure it means (a cancel, a lost engine).
    const onAbort = (): void => {
      const reason: unknown = signal?.reason;
      if (reason instanceof HostFailure) fail(reason.message, { kind: reason.kind });
      else fail(ENGINE_LOST_TEXT.comfy, { kind: "engine_lost" });
    };
    const poll = setInterval(() => {
      readHistoryEntry(promptId).then(
        (entry) => {
          if (settled || !entry) return;
          if (entry.status?.completed === true) settle(true);
          else if (entry.status?.status_str === "error") {
            const error = historyExecutionError(entry.status.messages);
            if (error) failExecution(error);
            else fail(ENGINE_ERROR_TEXT);
          }
        },
        () => undefined,
      );
    }, HISTORY_POLL_MS);
    const onMessage = (payload: unknown): void => {
      if (settled) return;
      const msg = parseJson(String(payload)) as Message | undefined;
      const data = isRecord(msg) && isRecord(msg.data) ? msg.data : undefined;
      if (!data || data.prompt_id !== promptId) return;
      const node = data.node == null ? undefined : scalarText(data.node);
      switch (msg!.type) {
        case "progress":
          steps = typeof data.max === "number" ? data.max : 0;
          report({
            step: typeof data.value === "number" ? data.value : 0,
            steps,
            ...(node === undefined ? {} : { node }),
            status: "running",
          });
          break;
        case "executing":
          if (node === undefined) settle(true);
          else {
            const title = prompt[node]?._meta?.title;
            report({ step: 0, steps, node, status: "running", ...(title === undefined ? {} : { message: title }) });
          }
          break;
        case "executed":
          if (node !== undefined && isRecord(data.output)) executed[node] = data.output;
          break;
        case "execution_error":
          failExecution(data);
          break;
        case "execution_interrupted":
          fail("Cancelled", { kind: "cancelled" });
          break;
      }
    };
    function settle(ok: boolean): void {
      if (settled) return;
      settled = true;
      clearInterval(poll);
      signal?.removeEventListener("abort", onAbort);
      resolve(ok ? { steps, executed: { outputs: executed } } : null);
    }
    signal?.addEventListener("abort", onAbort);
    route(onMessage);
    if (signal?.aborted) onAbort();
  });
}

export async function runComfyPrompt(
  prompt: ApiPrompt,
  onProgress: (p: JobProgress) => void,
  options: RunOptions = {},
): Promise<OutputItem[]> {
  // A prompt the engine has cached can end before its id comes back: listen from before the post.
  const messages = messageRoute();
  try {
    const { promptId, nodeErrors } = await queuePrompt(prompt, (r) => promptRefusalMessage(r, prompt));
    onProgress({ step: 0, steps: 0, status: "queued" });
    const ended = await waitForEnd(promptId, prompt, onProgress, options.signal, messages.route);
    if (ended === null) return [];
    const { steps } = ended;
    // The engine queues the valid outputs of a prompt with bad nodes: a partial run is no success.
    const skipped = skippedNodesMessage(nodeErrors, prompt);
    if (skipped !== "") {
      onProgress({ step: 0, steps: 0, status: "error", message: skipped });
      return [];
    }
    // Without a history to read, the outputs its messages announced are the prompt's.
    const history = await readHistoryAnswer(promptId);
    const items = mediaItems(history === "unreadable" ? ended.executed : history);
    if (history === "unreadable" && items.length === 0) {
      onProgress({ step: 0, steps: 0, status: "error", message: HISTORY_UNREADABLE_TEXT });
      return [];
    }
    onProgress({ step: steps, steps, status: "done" });
    return items;
  } finally {
    messages.stop();
  }
}
