// The page parts that exist so far, wired into the frame's markup and its page hooks.
import { engineGone } from "../boot/watchdog";
import { registerPageHooks } from "../core/page_hooks";
import { installQueueEnv } from "../jobs/queue_env";
import { wireCutPage } from "./cut/cut_page";
import { wireDeliverPage } from "./deliver/deliver_page";
import { wireFairlightPage } from "./fairlight/fairlight_page";
import { wireFusionPage } from "./fusion/fusion_page";
import { wireEditorPage } from "./editor/wire_editor";
import { refreshLibrary, wireLibraryPage } from "./library/library_page";
import { wireGenerateActions } from "./generate/action_links";
import { wireOpenFolder } from "./generate/open_folder";
import { wireGeneratePage } from "./generate/wire_generate";
import { wirePresetsPage } from "./presets/wire_presets_page";
import { wireWorkflowSearch } from "./presets/workflow_search";
import { wireQueuePage } from "./queue/queue_page";
import { wireSettingsPage } from "./settings/wire_settings";
import { setupWizard } from "./setup/setup_wizard";
import { initStoryboard, wireStoryboardPage } from "./storyboard/storyboard_page";
import { wireLivePage } from "./live/live_page";

export function wirePages(): void {
  installQueueEnv(engineGone);
  wireGeneratePage();
  wireOpenFolder();
  wirePresetsPage();
  wireWorkflowSearch();
  wireGenerateActions();
  wireQueuePage();
  wireSettingsPage();
  wireFusionPage();
  wireFairlightPage();
  wireDeliverPage();
  wireCutPage();
  wireEditorPage();
  wireLibraryPage();
  wireStoryboardPage();
  wireLivePage();
  registerPageHooks({ refreshLibrary, mountSetup: setupWizard, initStoryboard });
}
