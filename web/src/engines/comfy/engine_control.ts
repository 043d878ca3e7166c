// Memory release, interruption and the system stats that tell whether the engine is up.
import { errorText } from "../../core/error_text";
import { logLine } from "../../core/app_log";
import { engineGet, enginePost } from "./engine_http";
import { isRecord } from "../../core/is_record";
import { type SystemStats } from "../../core/engine_stats";
import { HostFailure } from "../../host/bridge";

/** The engine's own page, opened in the system browser (never inside the app's web view). */
export const ENGINE_WEB_ADDRESS = "http://127.0.0.1:8190/";

export async function freeEngineMemory(): Promise<void> {
  try {
    await enginePost("/free", { unload_models: true, free_memory: true });
  } catch {
    // Freeing memory is a courtesy to the engine; a failure changes nothing for the caller.
  }
}

export async function interruptEngine(): Promise<void> {
  await enginePost("/interrupt", {});
}

export async function readSystemStats(): Promise<SystemStats | undefined> {
  try {
    const reply = await engineGet("/system_stats");
    if (reply.status !== 200) {
      logLine(`system_stats HTTP ${reply.status} ${reply.body.slice(0, 200)}`);
      return undefined;
    }
    const parsed: unknown = JSON.parse(reply.body);
    if (!isRecord(parsed)) throw new HostFailure("unexpected reply", "engine_unreadable");
    const system = isRecord(parsed.system) ? parsed.system : {};
    const device = Array.isArray(parsed.devices) && isRecord(parsed.devices[0]) ? parsed.devices[0] : {};
    return { version: system.comfyui_version, device: device.name, vram: device.vram_total };
  } catch (e) {
    logLine(`systemStats failed: ${errorText(e)}`);
    return undefined;
  }
}
