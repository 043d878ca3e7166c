// The Settings page: its buttons wired once at load; drawing it later only redraws.
import { registerPageHooks } from "../../core/page_hooks";
import type { SystemStats } from "../../core/engine_stats";
import { scanModelFiles, watchModelScans } from "../../jobs/model_scan";
import { shortcutList } from "../../frame/action_labels";
import { el, need } from "../../ui/el";
import { wireAccountLine } from "./account_line";
import { checkAppAndModels } from "./app_check";
import { hideComfyOnlyControls } from "./comfy_only_controls";
import { wireCloudKeys } from "./cloud_keys";
import { refreshEngineLog, wireEngineLog } from "./engine_log";
import { wireEnginePacks } from "./engine_packs";
import { showStoredProfile, wireEngineProfile } from "./engine_profile";
import { wireEngineRestart } from "./engine_restart";
import { refreshModelsPanel, wireModelsPanel } from "./models_panel";
import { renderRtxCard } from "./rtx_card";
import { wireSelfTest } from "./self_test_button";
import { renderSummary, wireSummary } from "./settings_summary";
import { wireSharedModels } from "./shared_models";

export async function renderSettings(stats: SystemStats | undefined): Promise<void> {
  renderRtxCard();
  showStoredProfile();
  await Promise.all([renderSummary(stats), refreshEngineLog(), refreshModelsPanel()]);
}

async function settingsShown(): Promise<void> {
  await Promise.all([refreshEngineLog(), refreshModelsPanel()]);
}

export function wireSettingsPage(): void {
  hideComfyOnlyControls();
  need("shortcut-note").replaceChildren(
    el("b", {}, ["Shortcuts"]),
    " ",
    ...shortcutList(["generate", "page"]),
    // Escape belongs to whichever modal is on top, not to the studio's table.
    " · ",
    el("kbd", {}, ["Esc"]),
    " close overlay",
  );
  wireSummary();
  wireEngineLog();
  wireEnginePacks();
  wireEngineProfile();
  wireEngineRestart();
  wireModelsPanel();
  wireSelfTest();
  wireSharedModels();
  wireCloudKeys();
  wireAccountLine();
  need("update-check").addEventListener("click", () => void checkAppAndModels(scanModelFiles));
  registerPageHooks({ refreshSettings: renderSettings, settingsShown });
  // The models panel shows what every scan of the models folder found.
  watchModelScans(() => void refreshModelsPanel());
}
