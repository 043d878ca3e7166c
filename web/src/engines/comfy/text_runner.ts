// Runs a prompt whose result is text (captions) by polling its history once a second.
import { engineGet, parseJson } from "./engine_http";
import { outputValues, type HistoryEntry } from "./history";
import { submitPrompt, type Refusal } from "./submit_prompt";
import { type ApiPrompt } from "./types";
import { isRecord } from "../../core/is_record";
import { HostFailure } from "../../host/bridge";

const POLL_MS = 1000;
const MAX_POLLS = 600;

function textRefusalMessage({ body }: Refusal): string {
  const parsed = parseJson(body);
  const error = isRecord(parsed) ? parsed.error : undefined;
  if (isRecord(error) && typeof error.message === "string") return error.message;
  return body.slice(0, 200);
}

function firstText(entry: HistoryEntry): string {
  for (const v of outputValues(entry)) {
    if (Array.isArray(v) && typeof v[0] === "string") return v.join("\n");
    if (typeof v === "string") return v;
  }
  return "";
}

const pause = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/** The prompt's history entry, or nothing yet; a failed request or an unparsable reply ends the run. */
async function readTextHistory(promptId: string): Promise<HistoryEntry | undefined> {
  const reply = await engineGet(`/history/${encodeURIComponent(promptId)}`);
  let parsed: unknown;
  try {
    parsed = JSON.parse(reply.body);
  } catch {
    throw new HostFailure(`The engine's history could not be read (HTTP ${reply.status}).`, "engine_unreadable");
  }
  const entry = isRecord(parsed) ? parsed[promptId] : undefined;
  return isRecord(entry) ? entry : undefined;
}

export async function runComfyTextPrompt(prompt: ApiPrompt): Promise<string> {
  const promptId = await submitPrompt(prompt, textRefusalMessage);
  for (let i = 0; i < MAX_POLLS; i++) {
    await pause(POLL_MS);
    const entry = await readTextHistory(promptId);
    if (!entry) continue;
    if (entry.status?.status_str === "error")
      throw new HostFailure("Describe failed in the engine. See Settings → engine log.", "other");
    if (entry.status?.completed === true) return firstText(entry);
  }
  throw new HostFailure("Describe timed out.", "timed_out");
}
