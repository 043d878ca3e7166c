// What the command palette offers, built afresh from the page each time it opens, and its filter.
import { chooseMode, chooseModel, chooseQuality, engineModels } from "../presets/generate_choices";
import { presetList } from "../presets/preset_list";
import { MODE_NAMES, presetMode } from "../presets/preset_mode";
import { find } from "../ui/el";
import { setInterfaceLevel } from "./interface_level";
import { navLinks } from "./navigation";

export interface PaletteCommand {
  title: string;
  group: string;
  run: () => void;
}

const PALETTE_LIMIT = 30;

const oneLine = (text: string | null) => (text ?? "").trim().replace(/\s+/g, " ");

const clickOn = (id: string) => () => find(id)?.click();

export function paletteCommands(): PaletteCommand[] {
  const commands: PaletteCommand[] = navLinks().map((link) => ({
    title: `Go to ${oneLine(link.textContent)}`,
    group: "Navigate",
    run: () => link.click(),
  }));
  // A mode without a preset cannot be chosen, so it is not offered.
  for (const mode of MODE_NAMES.filter((m) => presetList.some((p) => presetMode(p) === m))) {
    commands.push({ title: `Mode: ${mode}`, group: "Create", run: () => chooseMode(mode) });
  }
  for (const model of engineModels()) {
    commands.push({ title: `Model: ${model.name}`, group: "Create", run: () => chooseModel(model.value) });
  }
  for (const [label, value] of [
    ["Draft", "draft"],
    ["Fast", "fast"],
    ["Best", "best"],
  ] as const) {
    commands.push({ title: `Quality: ${label}`, group: "Create", run: () => chooseQuality(value) });
  }
  commands.push(
    { title: "Generate now", group: "Create", run: clickOn("generate") },
    { title: "Open output folder", group: "Library", run: clickOn("open-folder") },
    { title: "Interface: Simple", group: "View", run: () => setInterfaceLevel("simple") },
    { title: "Interface: Pro", group: "View", run: () => setInterfaceLevel("pro") },
  );
  return commands;
}

/** The commands whose title and group hold every word of the query, whatever the case; at most 30. */
export function filterCommands(commands: readonly PaletteCommand[], query: string): PaletteCommand[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  return commands
    .filter((c) => {
      const text = `${c.title} ${c.group}`.toLowerCase();
      return words.every((w) => text.includes(w));
    })
    .slice(0, PALETTE_LIMIT);
}
