// "Check app and models": every preset checked against the engine, missing and half-downloaded model
// files listed. The check for a newer program version is the account line's.
import { errorText } from "../../core/error_text";
import { scalarText } from "../../core/scalar_text";
import { readSystemStats } from "../../engines/comfy/engine_control";
import { gigabytes, incompleteModels, incompleteModelsOf, type ModelScanEntry } from "../../jobs/model_scan";
import { presetList, presetsChanged } from "../../presets/preset_list";
import type { Preset } from "../../presets/preset_types";
import { standaloneMode } from "../../presets/presets_config";
import { el, need } from "../../ui/el";
import { checkAllPresets } from "../../presets/check_presets";

const expectedGb = (e: ModelScanEntry) => (e.expected === 0 ? "?" : gigabytes(e.expected));

/** The problems whose text says the engine lacks something, each with the labels of the presets that have it. */
export function missingModels(presets: readonly Preset[]): Map<string, string[]> {
  const missing = new Map<string, string[]>();
  for (const p of presets) {
    for (const issue of p.issues ?? []) {
      if (issue.kind !== "not_found") continue;
      const labels = missing.get(issue.problem) ?? [];
      if (!labels.includes(p.label)) labels.push(p.label);
      missing.set(issue.problem, labels);
    }
  }
  return missing;
}

function addIncompleteIssues(presets: readonly Preset[]): void {
  for (const p of presets) {
    const files = incompleteModelsOf(p);
    if (files.length === 0) continue;
    p.issues = [
      ...(p.issues ?? []),
      ...files.map((e) => ({
        node: "model",
        problem: `${e.name} is incomplete (${gigabytes(e.size)} of ${expectedGb(e)} GB)`,
      })),
    ];
  }
}

const part = (label: string, text: string, lines: readonly string[] = []) =>
  el("div", { class: "check-part" }, [
    el("p", {}, [el("b", {}, [label]), " ", text]),
    ...lines.map((l) => el("p", { class: "check-line" }, [l])),
  ]);

export function checkReport(
  presets: readonly Preset[],
  missing: Map<string, string[]>,
  incomplete: readonly ModelScanEntry[],
  engineVersion: string,
): HTMLElement[] {
  const passing = presets.filter((p) => p.issues?.length === 0).length;
  const files = incomplete.length === 1 ? "file" : "files";
  return [
    part("App", `v2.0 alpha · engine ${engineVersion || "?"} · ${presets.length} presets, ${passing} pass`),
    missing.size === 0
      ? part("Models", "all present")
      : part(
          "Missing models",
          "",
          [...missing].map(([problem, labels]) => `${problem} — ${labels.join(", ")}`),
        ),
    incomplete.length === 0
      ? part("Integrity", "every model file complete")
      : part(
          "Incomplete",
          `${incomplete.length} model ${files} not fully downloaded:`,
          incomplete.map((e) => `${e.rel} — ${gigabytes(e.size)} of ${expectedGb(e)} GB`),
        ),
  ];
}

let checking = false;

export async function checkAppAndModels(scanModels: () => Promise<void>): Promise<void> {
  if (checking) return;
  checking = true;
  const info = need("update-info");
  const button = need<HTMLButtonElement>("update-check");
  button.disabled = true;
  try {
    info.textContent = "Checking…";
    // The standalone engine's built-in presets hold no workflow for the ComfyUI check to read.
    if (standaloneMode()) for (const p of presetList) p.issues = [];
    else await checkAllPresets();
    const missing = missingModels(presetList);
    await scanModels();
    addIncompleteIssues(presetList);
    presetsChanged();
    const stats = standaloneMode() ? undefined : await readSystemStats();
    info.replaceChildren(...checkReport(presetList, missing, incompleteModels(), scalarText(stats?.version)));
  } catch (e) {
    info.textContent = errorText(e);
  } finally {
    button.disabled = false;
    checking = false;
  }
}
