// An engine's failure as the user reads it: one plain sentence, with the engine's whole text in the app log.
import { logLine } from "./app_log";
import { EngineLost } from "./engine_lost_failure";
import { errorText } from "./error_text";

const LONGEST_SHOWN = 160;

/** "<what> failed: <reason>" when the engine's reason is one short line; a pointer to the log otherwise. */
export function engineFailure(what: string, e: unknown): string {
  if (e instanceof EngineLost) return e.message; // already one sentence, its detail already logged
  const detail = errorText(e).trim();
  logLine(`${what} failed: ${detail}`);
  // A tool's dump (several lines of ffmpeg output) means nothing on screen.
  const plain = detail !== "" && !detail.includes("\n") && detail.length <= LONGEST_SHOWN && !/^ffmpeg\b/i.test(detail);
  // The log is named where it lies in the product folder, as the engine's own start failure names its log.
  return plain
    ? `${what} failed: ${detail}`
    : `${what} failed; the engine's reason is in the app log, logs/zorv-ai.log.`;
}
