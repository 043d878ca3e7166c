// The engine's errors about single nodes, worded with the node's title and id as the workflow shows
// them, so the user knows which box of the graph to open.
import { isRecord } from "../../core/is_record";
import { scalarText } from "../../core/scalar_text";
import { outputNodeOrder } from "./history";
import { type ApiPrompt } from "./types";

/** "KSampler #3": the node's title in the prompt, else its class as the engine named it. */
export function nodeName(prompt: ApiPrompt, id: string, engineClass?: unknown): string {
  const node = prompt[id];
  const title = node?._meta.title.trim() || node?.class_type || scalarText(engineClass) || "node";
  return `${title} #${id}`;
}

/** One node's entry of the engine's node errors: its first error with the field it names. */
function nodeErrorText(prompt: ApiPrompt, id: string, entry: unknown): string | null {
  const errors = isRecord(entry) ? entry.errors : undefined;
  if (!Array.isArray(errors) || errors.length === 0) return null;
  const first: Record<string, unknown> = isRecord(errors[0]) ? errors[0] : {};
  const what = scalarText(first.message) || "error";
  const details = scalarText(first.details);
  const klass = isRecord(entry) ? entry.class_type : undefined;
  return `${nodeName(prompt, id, klass)}: ${what}${details === "" ? "" : ` (${details})`}`;
}

/** Each failed node of a node-errors record in node order, worded; empty when none has an error. */
export function nodeErrorTexts(nodeErrors: unknown, prompt: ApiPrompt): string[] {
  if (!isRecord(nodeErrors)) return [];
  return outputNodeOrder(nodeErrors).flatMap((id) => nodeErrorText(prompt, id, nodeErrors[id]) ?? []);
}

/** An "execution_error" the engine sent or kept in its history: the node that failed and why. */
export function executionErrorText(data: Record<string, unknown>, prompt: ApiPrompt): string {
  const id = scalarText(data.node_id);
  const message = scalarText(data.exception_message).trim() || scalarText(data.exception_type) || "error";
  return id === "" ? message : `${nodeName(prompt, id, data.node_type)}: ${message}`;
}

/**
 * Whether an "execution_error" is the engine running out of GPU memory, told by the exception's type
 * ("torch.OutOfMemoryError", "torch.cuda.OutOfMemoryError"), as the engine itself tells it.
 */
export function isOutOfMemoryError(data: Record<string, unknown>): boolean {
  return scalarText(data.exception_type).split(".").at(-1) === "OutOfMemoryError";
}

/** The "execution_error" among a history entry's status messages ([type, data] pairs), if it kept one. */
export function historyExecutionError(messages: unknown): Record<string, unknown> | undefined {
  if (!Array.isArray(messages)) return undefined;
  for (const m of messages) {
    if (Array.isArray(m) && m[0] === "execution_error" && isRecord(m[1])) return m[1];
  }
  return undefined;
}
