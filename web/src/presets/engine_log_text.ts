// The text of the Settings engine-log view.
import { invoke } from "../host/bridge";

export async function engineLogText(): Promise<string> {
  const text = await invoke("engine_log_tail", { lines: 200 }).catch(() => "");
  return text || "(no engine log yet)";
}
