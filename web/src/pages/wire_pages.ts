// The page parts that exist so far, wired into the frame's markup and its page hooks.
import { registerPageHooks } from "../core/page_hooks";
import { wireCutPage } from "./cut/cut_page";
import { wireDeliverPage } from "./deliver/deliver_page";
import { wireFairlightPage } from "./fairlight/fairlight_page";
import { wireFusionPage } from "./fusion/fusion_page";
import { wireEditorPage } from "./editor/wire_editor";
import { refreshLibrary, wireLibraryPage } from "./library/library_page";
import { wireGenerateActions } from "./generate/action_links";
import { wireOpenFolder } from "./generate/open_folder";
import { readGenerateControls } from "./generate/read_controls";
import { wireGeneratePage } from "./generate/wire_generate";
import { wirePresetsPage } from "./presets/wire_presets_page";
import { wireWorkflowSearch } from "./presets/workflow_search";
import { wireQueue } from "./queue/wire_queue";
import { afterModelScan, wireSettingsPage } from "./settings/wire_settings";
import { setupWizard } from "./setup/setup_wizard";
import { initStoryboard, wireStoryboardPage } from "./storyboard/storyboard_page";
import { wireLivePage } from "./live/live_page";

export function wirePages(): void {
  wireGeneratePage();
  wireOpenFolder();
  wirePresetsPage();
  wireWorkflowSearch();
  wireGenerateActions();
  wireQueue(readGenerateControls, afterModelScan);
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
