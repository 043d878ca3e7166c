// The last step of start-up in both modes: the studio opens on its initial preset.
import { pageHooks } from "../core/page_hooks";
import { pageState } from "../core/page_state";
import { readSystemStats } from "../engines/comfy/engine_control";
import { DEFAULT_NATIVE_MODEL } from "../engines/native/generate";
import { setEngineState } from "../frame/engine_state";
import { comfyGpuLine, standaloneGpuLine } from "../presets/gpu_display_name";
import { initialPreset } from "../presets/initial_preset";
import { presetList } from "../presets/preset_list";
import { standaloneMode, presetsConfig } from "../presets/presets_config";
import { need } from "../ui/el";
import { endBrowsing } from "./browse";
import { showStudio } from "./splash";
import { engineBack } from "./watchdog";
import { scanModelFiles } from "../jobs/model_scan";
import { choosePreset } from "../presets/current_preset";
import { chosenModel } from "../presets/generate_choices";

export async function openStudio(): Promise<void> {
  endBrowsing();
  showStudio();
  const standalone = standaloneMode();
  const stats = standalone ? undefined : await readSystemStats();
  need("gpu-line").textContent = standalone
    ? standaloneGpuLine(pageState.lastRtxStatus?.gpu)
    : comfyGpuLine(stats?.device, stats?.vram);
  // An engine the watchdog had lost answers again: its pending jobs go on, as after a tick that finds it back.
  if (stats && pageState.engineDown) engineBack();
  else setEngineState("Ready");
  await pageHooks.fillPresetLists();
  const model = chosenModel() || DEFAULT_NATIVE_MODEL;
  const initial = initialPreset(presetList, presetsConfig(), standalone ? { model } : null);
  if (initial) choosePreset(initial);
  await pageHooks.initStoryboard();
  await pageHooks.initLivePresets();
  await pageHooks.refreshLibrary();
  void scanModelFiles();
  await pageHooks.refreshSettings(stats);
}
