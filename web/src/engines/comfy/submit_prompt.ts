// Queuing a prompt on the engine under this page's client id.
import { ENGINE_LOST_TEXT, EngineLost } from "../../core/engine_lost_failure";
import { failureKind, HostFailure, invoke } from "../../host/bridge";
import { enginePost, parseJson } from "./engine_http";
import { type ApiPrompt } from "./types";
import { isRecord } from "../../core/is_record";

/** Sent with ws_start and with every prompt, so the engine's messages for our prompts reach this page. */
export const comfyClientId = `zorv-${Date.now()}`;

export interface Refusal {
  status: number;
  body: string;
}

export interface Queued {
  promptId: string;
  /** What the engine refused while it still queued the valid outputs (an empty object when none). */
  nodeErrors: Record<string, unknown>;
}

/**
 * A request made for a job before the engine took its prompt: an engine not there to answer it (one
 * that died since the last job) is gone, said as such rather than in the transfer's words.
 */
export async function beforeQueued<T>(request: Promise<T>): Promise<T> {
  try {
    return await request;
  } catch (e) {
    if (failureKind(e) === "engine_lost") throw new EngineLost(ENGINE_LOST_TEXT.comfyGone, { cause: e });
    throw e;
  }
}

/** Starts the WebSocket link (once per process) and queues the prompt. */
export async function queuePrompt(prompt: ApiPrompt, refusalMessage: (r: Refusal) => string): Promise<Queued> {
  await invoke("ws_start", { clientId: comfyClientId });
  const reply = await beforeQueued(enginePost("/prompt", { prompt, client_id: comfyClientId }));
  if (reply.status !== 200) throw new HostFailure(refusalMessage(reply), "refused");
  const parsed = parseJson(reply.body);
  const id = isRecord(parsed) ? parsed.prompt_id : undefined;
  if (typeof id !== "string" || id === "")
    throw new HostFailure("The engine did not answer with a prompt id.", "engine_unreadable");
  const nodeErrors = isRecord(parsed) && isRecord(parsed.node_errors) ? parsed.node_errors : {};
  return { promptId: id, nodeErrors };
}

/** Answers the prompt id. */
export async function submitPrompt(prompt: ApiPrompt, refusalMessage: (r: Refusal) => string): Promise<string> {
  return (await queuePrompt(prompt, refusalMessage)).promptId;
}
