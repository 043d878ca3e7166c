// The start screen's buttons: browse while starting, Retry, Safe mode and the full engine log.
import { STORAGE_KEYS, writeText } from "../core/storage";
import { sleep } from "../core/sleep";
import { invoke } from "../host/bridge";
import { need } from "../ui/el";
import { bootStudio } from "./boot_studio";
import { browseWhileStarting } from "./browse";
import { engineLogTail } from "./engine_host";
import { hideFailure } from "./splash";

export async function retryStartup(): Promise<void> {
  hideFailure();
  await invoke("engine_stop").catch(() => undefined);
  await sleep(800);
  await bootStudio();
}

async function showFullLog(): Promise<void> {
  const reason = need("splash-reason");
  reason.textContent = (await engineLogTail(120)) || "(engine log is empty)";
  reason.classList.add("wide");
  reason.scrollTop = reason.scrollHeight;
}

export function wireSplashButtons(): void {
  need("browse-startup").addEventListener("click", () => void browseWhileStarting());
  need("splash-retry").addEventListener("click", () => void retryStartup());
  need("splash-safe").addEventListener("click", () => {
    writeText(STORAGE_KEYS.engineProfile, "fast");
    void retryStartup();
  });
  need("splash-open-log").addEventListener("click", () => void showFullLog());
}
