// Queuing a prompt on the engine under this page's client id.
import { invoke } from "../../host/bridge";
import { enginePost, parseJson } from "./engine_http";
import { isRecord, type ApiPrompt } from "./types";

/** Sent with ws_start and with every prompt, so the engine's messages for our prompts reach this page. */
export const comfyClientId = `zorv-${Date.now()}`;

export interface Refusal {
  status: number;
  body: string;
}

/** Starts the WebSocket link (once per process) and queues the prompt; answers the prompt id. */
export async function submitPrompt(prompt: ApiPrompt, refusalMessage: (r: Refusal) => string): Promise<string> {
  await invoke("ws_start", { clientId: comfyClientId });
  const reply = await enginePost("/prompt", { prompt, client_id: comfyClientId });
  if (reply.status !== 200) throw new Error(refusalMessage(reply));
  const parsed = parseJson(reply.body);
  const id = isRecord(parsed) ? parsed.prompt_id : undefined;
  if (typeof id !== "string" || id === "") throw new Error("The engine did not answer with a prompt id.");
  return id;
}
