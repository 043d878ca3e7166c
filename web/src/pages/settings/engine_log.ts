// The Settings view of the engine's log, shown from its end.
import { engineLogText } from "../../presets/engine_log_text";
import { need } from "../../ui/el";

export async function refreshEngineLog(): Promise<void> {
  const view = need("engine-log");
  view.textContent = await engineLogText();
  view.scrollTop = view.scrollHeight;
}

export function wireEngineLog(): void {
  need("log-refresh").addEventListener("click", () => void refreshEngineLog());
}
