// "Restart engine" runs start-up again after stopping the engines; the console opens the engine's own page.
import { bootStudio } from "../../boot/boot_studio";
import { showSplash } from "../../boot/splash";
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import { sleep } from "../../core/sleep";
import { ENGINE_WEB_ADDRESS } from "../../engines/comfy/engine_control";
import { setEngineState } from "../../frame/engine_state";
import { invoke } from "../../host/bridge";
import { standaloneMode } from "../../presets/presets_config";
import { need } from "../../ui/el";
import { onPress } from "../../ui/press_guard";

/** Stops the ComfyUI engine and, in the standalone mode, the standalone one too (its failure ignored). */
export async function stopEngines(): Promise<void> {
  await invoke("engine_stop");
  if (standaloneMode()) await invoke("native_stop").catch(() => undefined);
}

async function restartEngine(): Promise<void> {
  setEngineState("Restarting", "busy");
  // A failed stop is logged; start-up then reports what keeps the engine from starting.
  await stopEngines().catch((e: unknown) => logLine(`engine restart: stop failed ${errorText(e)}`));
  await sleep(1500);
  showSplash();
  await bootStudio();
}

export function wireEngineRestart(): void {
  // A second press while the first restart waits would start the studio twice.
  onPress(need("engine-restart"), restartEngine);
  need("engine-open").addEventListener("click", () => void window.open(ENGINE_WEB_ADDRESS, "_blank"));
}
