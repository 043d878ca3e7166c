// The preset picker: quick-preset buttons and every preset of the mode, grouped by folder.
import { presetList } from "../../presets/preset_list";
import type { PresetsConfig } from "../../presets/presets_config";
import type { Preset } from "../../presets/preset_types";
import { el, need } from "../../ui/el";
import { generateState } from "./generate_state";
import { MODE_NAMES, presetMode } from "../../presets/preset_mode";
import { modeCounts } from "./modes";
import { quickPresets } from "./quick_presets";
import { presetsConfig } from "../../presets/presets_config";
import { currentPreset } from "../../presets/current_preset";

/** The index of the first configured folder that begins the preset's path; 99 for none. */
export function folderRank(preset: Pick<Preset, "rel">, folders: readonly string[] = []): number {
  const at = folders.findIndex((f) => preset.rel.startsWith(f));
  return at < 0 ? 99 : at;
}

/** Folder rank, then label; grouped into one run per folder in that order. */
export function groupedByFolder(
  presets: readonly Preset[],
  config: PresetsConfig,
): { folder: string; presets: Preset[] }[] {
  const sorted = [...presets].sort(
    (a, b) => folderRank(a, config.folders) - folderRank(b, config.folders) || a.label.localeCompare(b.label),
  );
  const groups: { folder: string; presets: Preset[] }[] = [];
  for (const p of sorted) {
    const group = groups.find((g) => g.folder === p.folder);
    if (group) group.presets.push(p);
    else groups.push({ folder: p.folder, presets: [p] });
  }
  return groups;
}

const fileLabel = (p: Preset) => presetsConfig().labels?.[p.name] ?? p.label;

function quickButton(p: Preset): HTMLButtonElement {
  return el(
    "button",
    {
      type: "button",
      class: p.name.toUpperCase().includes("MAIN") ? "main" : null,
      title: `${p.label} · ${p.folder}`,
      "aria-pressed": String(p === currentPreset()),
      "data-preset": p.id,
    },
    [fileLabel(p)],
  );
}

export function buildPresetPicker(): void {
  const mode = generateState.currentMode;
  const quick = quickPresets(mode, presetList, presetsConfig());
  const area = need("preset-groups");
  area.hidden = quick.length === 0;
  if (quick.length === 0) area.replaceChildren();
  else {
    const row = el("div", { class: "quick-row" }, quick.map(quickButton));
    row.style.gridTemplateColumns = `repeat(${Math.min(quick.length, 3)}, minmax(0, 1fr))`;
    area.replaceChildren(el("h3", {}, ["Quick presets"]), row);
  }

  const all = need<HTMLSelectElement>("preset-all");
  const ofMode = presetList.filter((p) => presetMode(p) === mode);
  all.replaceChildren(
    ...groupedByFolder(ofMode, presetsConfig()).map((g) =>
      el(
        "optgroup",
        { label: g.folder },
        g.presets.map((p) => el("option", { value: p.id }, [p.label])),
      ),
    ),
  );
  const current = currentPreset();
  all.value = current && ofMode.includes(current) ? current.id : "";

  const counts = modeCounts(presetList);
  for (const button of need("mode-bar").querySelectorAll<HTMLButtonElement>("button[data-kind]")) {
    const kind = MODE_NAMES.find((m) => m === button.dataset.kind);
    if (!kind) continue;
    const count = button.querySelector(".mode-count");
    if (count) count.textContent = String(counts[kind]);
    button.disabled = counts[kind] === 0;
  }
}

/** Marks the current preset among the quick buttons and in the list. */
export function markPickedPreset(p: Preset): void {
  for (const button of need("preset-groups").querySelectorAll<HTMLButtonElement>("button[data-preset]")) {
    button.setAttribute("aria-pressed", String(button.dataset.preset === p.id));
  }
  const all = need<HTMLSelectElement>("preset-all");
  all.value = p.id;
}
