// Queuing a prompt on the engine under this page's client id.
import { invoke } from "../../host/bridge";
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

/** Starts the WebSocket link (once per process) and queues the prompt. */
export async function queuePrompt(prompt: ApiPrompt, refusalMessage: (r: Refusal) => string): Promise<Queued> {
  await invoke("ws_start", { clientId: comfyClientId });
  const reply = await enginePost("/prompt", { prompt, client_id: comfyClientId });
  if (reply.status !== 200) throw new Error(refusalMessage(reply));
  const parsed = parseJson(reply.body);
  const id = isRecord(parsed) ? parsed.prompt_id : undefined;
  if (typeof id !== "string" || id === "") throw new Error("The engine did not answer with a prompt id.");
  const nodeErrors = isRecord(parsed) && isRecord(parsed.node_errors) ? parsed.node_errors : {};
  return { promptId: id, nodeErrors };
}

/** Answers the prompt id. */
export async function submitPrompt(prompt: ApiPrompt, refusalMessage: (r: Refusal) => string): Promise<string> {
  return (await queuePrompt(prompt, refusalMessage)).promptId;
}
