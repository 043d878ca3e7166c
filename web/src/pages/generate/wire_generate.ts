// The Generate page's controls, wired once at load; start-up fills them once the presets exist.
import { onLibraryRefreshed } from "../../core/library_state";
import { registerPageHooks } from "../../core/page_hooks";
import { showPage } from "../../frame/navigation";
import { need } from "../../ui/el";
import { wireCompare } from "./compare";
import { wireEngineControls } from "./engine_controls";
import { useMaskPainter } from "./extra_inputs";
import { openMaskPainter, wireMaskPainter } from "./mask_painter";
import { wirePanelFolding } from "./panel_folding";
import { wirePreflight } from "./preflight_panel";
import { setMode, wireModeBar } from "./mode_bar";
import { fillLooks, wireLooks } from "./looks_panel";
import { fillFormatLengthFilm, wireOutputLists } from "./output_lists";
import { buildPresetPicker } from "./preset_picker";
import { wirePresetPicker } from "./pick_preset";
import { refreshProjectLists, restoreProject, wireProjectField } from "./project_field";
import { refreshRecentRenders } from "./recent_strip";
import { wireRecreate } from "./recreate";
import { selectPreset } from "./select_preset";
import { updateShotBuilder, wireShotBuilder } from "./shot_builder";
import { wireSourceInput } from "./source_input";
import { wireStartupBrowsing } from "./startup_browsing";
import { wireVariations } from "./variations_button";
import { presetsConfig } from "../../presets/presets_config";
import { wireQueueControls } from "./queue_controls";
import { readGenerateControls, wireBatchField } from "./read_controls";
import { updateRunMeta } from "./run_meta";
import { watchModelScans } from "../../jobs/model_scan";
import { presetsChanged } from "../../presets/preset_list";
import { usePresetChooser } from "../../presets/current_preset";
import { useGenerateChooser } from "../../presets/generate_choices";
import { MAX_PROMPT_CHARS } from "../../jobs/read_recipe";

async function fillPresetLists(): Promise<void> {
  buildPresetPicker();
  fillFormatLengthFilm(presetsConfig());
  fillLooks();
  restoreProject();
  presetsChanged();
  return Promise.resolve();
}

/** A choice made from outside the page goes through the list's own change handler, as a pick there would. */
function chooserOf(id: string): (value: string) => void {
  const list = need<HTMLSelectElement>(id);
  return (value) => {
    list.value = value;
    list.dispatchEvent(new Event("change", { bubbles: true }));
  };
}

function wireChooser(): void {
  const source = chooserOf("generation-source");
  const model = chooserOf("native-model");
  useGenerateChooser({
    source,
    model: (value) => {
      source("native");
      model(value);
    },
    mode: setMode,
    quality: chooserOf("native-quality"),
  });
}

export function wireGeneratePage(): void {
  // Typing and pasting stop at the length a recipe may hand over too.
  need<HTMLTextAreaElement>("prompt").maxLength = MAX_PROMPT_CHARS;
  wirePanelFolding();
  // After the folding panels, so the pre-flight panel does not fold.
  wirePreflight();
  wireModeBar();
  wirePresetPicker();
  wireEngineControls();
  wireOutputLists();
  wireShotBuilder();
  wireSourceInput();
  wireStartupBrowsing();
  wireMaskPainter();
  wireLooks();
  wireProjectField();
  wireCompare();
  wireVariations();
  wireRecreate();
  wireBatchField();
  wireQueueControls(readGenerateControls);
  // The run summary warns of the model files the last scan found incomplete.
  watchModelScans(updateRunMeta);
  need("recent-all").addEventListener("click", () => showPage("library"));
  onLibraryRefreshed((entries) => {
    refreshRecentRenders(entries);
    refreshProjectLists(entries);
  });
  useMaskPainter(openMaskPainter);
  usePresetChooser(selectPreset);
  wireChooser();
  updateShotBuilder();
  registerPageHooks({ fillPresetLists });
}
