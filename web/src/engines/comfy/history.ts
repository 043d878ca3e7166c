// The engine's record of one submitted prompt, and the order in which its outputs are read.
import { engineGet, parseJson } from "./engine_http";
import { isRecord } from "../../core/is_record";
import { logLine } from "../../core/app_log";

export interface HistoryEntry {
  status?: { completed?: boolean; status_str?: string; messages?: unknown };
  outputs?: Record<string, Record<string, unknown>>;
}

/** The history entry of a prompt, or nothing while the engine has none; transport failures propagate. */
export async function readHistoryEntry(promptId: string): Promise<HistoryEntry | undefined> {
  const answer = await readHistoryAnswer(promptId);
  return answer === "unreadable" ? undefined : answer;
}

/** The finished prompt's entry; "unreadable" (the detail in the app log) when the answer is no history record. */
export async function readHistoryAnswer(promptId: string): Promise<HistoryEntry | undefined | "unreadable"> {
  const reply = await engineGet(`/history/${encodeURIComponent(promptId)}`);
  const parsed = parseJson(reply.body);
  if (reply.status === 200 && isRecord(parsed)) {
    const entry = parsed[promptId];
    return isRecord(entry) ? entry : undefined;
  }
  logLine(`ComfyUI answered the history of ${promptId} with HTTP ${reply.status}: ${reply.body.slice(0, 200)}`);
  return "unreadable";
}

const CANONICAL_INDEX = /^(0|[1-9][0-9]*)$/;

/** Node keys that are whole numbers first, in numeric order, then the others as the engine gave them. */
export function outputNodeOrder(outputs: Record<string, unknown>): string[] {
  const keys = Object.keys(outputs);
  const numeric = keys.filter((k) => CANONICAL_INDEX.test(k)).sort((a, b) => Number(a) - Number(b));
  return numeric.concat(keys.filter((k) => !CANONICAL_INDEX.test(k)));
}

/** Every value of every output kind, nodes in output order. */
export function outputValues(entry: HistoryEntry): unknown[] {
  const outputs = isRecord(entry.outputs) ? entry.outputs : {};
  const values: unknown[] = [];
  for (const key of outputNodeOrder(outputs)) {
    const kinds = outputs[key];
    if (isRecord(kinds)) values.push(...Object.values(kinds));
  }
  return values;
}
