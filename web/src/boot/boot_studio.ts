// Start-up: from page load (or Retry, Safe mode, a new model folder, an engine restart) to the studio.
import { logLine } from "../core/app_log";
import { errorText } from "../core/error_text";
import { pageState } from "../core/page_state";
import { sleep } from "../core/sleep";
import { readSystemStats } from "../engines/comfy/engine_control";
import { setOutputRoot } from "../engines/comfy/output_url";
import { comfyClientId } from "../engines/comfy/submit_prompt";
import { HostFailure, invoke } from "../host/bridge";
import { chooseSource } from "../presets/generate_choices";
import { loadWorkflowPresets } from "../presets/load_workflow_presets";
import { makeNativePresets } from "../presets/native_presets";
import { presetList } from "../presets/preset_list";
import { standaloneMode, readPresetsConfig, setPresetsConfig, presetsConfig } from "../presets/presets_config";
import { need } from "../ui/el";
import { engineExited } from "../core/engine_exited";
import { engineHealth, engineLogTail, engineProfile } from "./engine_host";
import { enginePhaseHint } from "./engine_phase";
import { checkGpu } from "./gpu_check";
import { openStudio } from "./open_studio";
import { showRootPick } from "./root_pick";
import { hideFailure, report, setHint, showFailure, showSplash } from "./splash";
import { StartupError } from "./startup_error";

/** "/b/ComfyUI/output" gives "/b/ComfyUI/input". */
export function inputFolderOf(output: string): string {
  return output.replace(/\/output$/, "/input");
}

async function bootStandalone(): Promise<void> {
  hideFailure();
  report(60, "Preparing studio");
  makeNativePresets(presetList, presetsConfig());
  chooseSource("native");
  pageState.lastRtxStatus = (await invoke("rtx_status").catch(() => null)) ?? pageState.lastRtxStatus;
  report(100, "Ready");
  await sleep(200);
  await openStudio();
}

async function waitForComfy(): Promise<void> {
  const profile = engineProfile();
  const limit = profile === "full" ? 900 : 300;
  let counter = 0;
  while (!(await readSystemStats())) {
    await sleep(2000);
    counter += 2;
    report(Math.min(18 + (counter * 62) / limit, 80), `Starting engine · ${counter}s`);
    setHint(enginePhaseHint(await engineLogTail(6)));
    const health = await engineHealth();
    if (engineExited(health)) throw new StartupError(`Engine stopped (exit ${health.exit_code}).`, health.reason);
    if (counter > limit)
      throw new StartupError(
        `Engine did not answer within ${Math.round(limit / 60)} minutes.`,
        await engineLogTail(12),
      );
  }
}

async function bootComfy(): Promise<void> {
  hideFailure();
  report(12, "Checking engine");
  const started = await invoke("engine_start", { profile: engineProfile() });
  report(18, started ? "Starting engine" : "Engine already running");
  await waitForComfy();
  setHint("");
  await invoke("ws_start", { clientId: comfyClientId });
  report(82, "Checking RTX");
  await checkGpu();
  report(84, "Reading workflows");
  await loadWorkflowPresets(presetList, presetsConfig(), (done, total, name) =>
    report(84 + (done / total) * 15, `Reading workflows · ${done}/${total} · ${name}`),
  );
  report(100, "Ready");
  await sleep(300);
  await openStudio();
}

function showBootFailure(e: unknown): void {
  // A command's failure, or one the page words itself, is its sentence alone; a fault of the page's
  // own code has a stack, shown and logged.
  const stack = e instanceof Error && !(e instanceof HostFailure) ? (e.stack ?? "") : "";
  showFailure(errorText(e), e instanceof StartupError ? e.detail : stack);
  logLine(`boot error ${stack || errorText(e)}`);
}

export async function bootStudio(): Promise<void> {
  showSplash();
  try {
    report(6, "Loading config");
    setPresetsConfig(readPresetsConfig(await invoke("read_presets")));
    need<HTMLButtonElement>("browse-startup").disabled = false;
    const root = await invoke("root_check");
    if (!root.found) {
      showRootPick(bootStudio);
      report(0, "Engine folder not found");
      return;
    }
    const standalone = standaloneMode();
    if (!standalone && !root.python) {
      throw new StartupError(
        "The engine needs Python on this PC.",
        `The private Python runtime is missing from ${root.python_home}. Restore the backend package and restart.`,
      );
    }
    const paths = await invoke("paths");
    setOutputRoot(paths.output);
    pageState.engineInputFolder = inputFolderOf(paths.output);
    await (standalone ? bootStandalone() : bootComfy());
  } catch (e) {
    showBootFailure(e);
  }
}
