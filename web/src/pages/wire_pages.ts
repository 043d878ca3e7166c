// The page parts that exist so far, wired into the frame's markup and its page hooks.
import { registerPageHooks } from "../core/page_hooks";
import { wireCutPage } from "./cut/cut_page";
import { wireDeliverPage } from "./deliver/deliver_page";
import { wireFairlightPage } from "./fairlight/fairlight_page";
import { wireFusionPage } from "./fusion/fusion_page";
import { wireEditorPage } from "./editor/wire_editor";
import { refreshLibrary, wireLibraryPage } from "./library/library_page";
import { wireGenerateActions } from "./generate/generate_actions";
import { wireOpenFolder } from "./generate/open_folder";
import { readGenerateControls } from "./generate/read_controls";
import { updateRunMeta } from "./generate/run_meta";
import { wireGeneratePage } from "./generate/wire_generate";
import { wirePresetsPage } from "./presets/wire_presets_page";
import { wireWorkflowSearch } from "./presets/workflow_search";
import { wireQueue } from "./queue/wire_queue";
import { refreshEngineLog, wireEngineLog } from "./settings/engine_log";
import { wireEnginePacks } from "./settings/engine_packs";
import { refreshModelsPanel, wireModelsPanel } from "./settings/models_panel";
import { wireSelfTest } from "./settings/self_test_button";
import { wireAccountLine } from "./settings/account_line";
import { setupWizard } from "./setup/setup_wizard";

export function wirePages(): void {
  wireGeneratePage();
  wireOpenFolder();
  wirePresetsPage();
  wireWorkflowSearch();
  wireEngineLog();
  wireEnginePacks();
  wireGenerateActions();
  wireQueue(readGenerateControls, updateRunMeta);
  wireModelsPanel();
  wireSelfTest();
  void refreshModelsPanel();
  wireFusionPage();
  wireFairlightPage();
  wireDeliverPage();
  wireCutPage();
  wireAccountLine();
  wireEditorPage();
  wireLibraryPage();
  registerPageHooks({ refreshEngineLog, refreshLibrary, mountSetup: setupWizard });
}
