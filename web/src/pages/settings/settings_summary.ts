// The Settings summary: where the engine, models and outputs are, as the last start-up found them.
import { pageState } from "../../core/page_state";
import { scalarText } from "../../core/scalar_text";
import type { SystemStats } from "../../core/engine_stats";
import { invoke } from "../../host/bridge";
import { showModelLicences } from "../../dialogs/licence_dialog";
import { presetList } from "../../presets/preset_list";
import { standaloneMode, presetsConfig } from "../../presets/presets_config";
import { el, find, need } from "../../ui/el";

const STANDALONE_ENGINE_LINE = "Zorv Engine (standalone, starts on first render)";

function engineLine(standalone: boolean, stats: SystemStats | undefined): string {
  if (standalone) return STANDALONE_ENGINE_LINE;
  return `ComfyUI legacy ${scalarText(stats?.version) || "?"} on port 8190`;
}

function presetsLine(count: number, folders: readonly string[] | undefined): string {
  return `${count} workflows from ${(folders ?? []).join(", ")}`;
}

const line = (label: string, value: Node | string) =>
  el("p", { class: "info-line" }, [el("b", {}, [label]), " ", value]);

// Made once at load, so browsing during start-up finds it among the controls it disables and restores.
let licencesLine: HTMLElement | null = null;

export function wireSummary(): void {
  const button = el("button", { id: "licences-open", type: "button", class: "link" }, ["View model licences"]);
  button.addEventListener("click", () => showModelLicences());
  licencesLine = line("Licences", button);
  need("settings-body").replaceChildren(licencesLine);
}

// Two start-ups can overlap their summaries (browsing, then the studio opening); the last one drawn wins.
let drawing = 0;

export async function renderSummary(stats: SystemStats | undefined): Promise<void> {
  const turn = ++drawing;
  const [paths, shared] = await Promise.all([
    invoke("paths").catch(() => null),
    invoke("shared_model_paths").catch(() => null),
  ]);
  if (turn !== drawing) return;
  const gpu = scalarText(stats?.device) || pageState.lastRtxStatus?.gpu || "?";
  need("settings-body").replaceChildren(
    line("Engine", engineLine(standaloneMode(), stats)),
    line("GPU", gpu),
    line("Backend", paths?.root ?? "?"),
    line("Shared models", shared ?? "Not configured"),
    line("Output", paths?.output ?? "?"),
    line("Presets", presetsLine(presetList.length, presetsConfig().folders)),
  );
  if (licencesLine) need("settings-body").append(licencesLine);
  const field = find<HTMLInputElement>("shared-models");
  if (field && field.value === "" && shared !== null && document.activeElement !== field) field.value = shared;
}
