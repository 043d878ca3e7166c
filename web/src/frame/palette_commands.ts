// What the command palette offers, built afresh from the page each time it opens, and its filter.
import { find, need } from "../ui/el";
import { setInterfaceLevel } from "./interface_level";
import { navLinks } from "./navigation";
import { shortModelName } from "./preflight_estimate";

export interface PaletteCommand {
  title: string;
  group: string;
  run: () => void;
}

const PALETTE_LIMIT = 30;

const oneLine = (text: string | null) => (text ?? "").trim().replace(/\s+/g, " ");

function choose(id: string, value: string): void {
  const list = find<HTMLSelectElement>(id);
  if (!list) return;
  list.value = value;
  list.dispatchEvent(new Event("change", { bubbles: true }));
}

const clickOn = (id: string) => () => find(id)?.click();

export function paletteCommands(): PaletteCommand[] {
  const commands: PaletteCommand[] = navLinks().map((link) => ({
    title: `Go to ${oneLine(link.textContent)}`,
    group: "Navigate",
    run: () => link.click(),
  }));
  // A mode without a preset cannot be chosen, so it is not offered.
  for (const button of need("mode-bar").querySelectorAll<HTMLButtonElement>("button[data-kind]:not(:disabled)")) {
    const name = oneLine(button.querySelector(".mode-name")?.textContent ?? button.dataset.kind ?? "");
    commands.push({ title: `Mode: ${name}`, group: "Create", run: () => button.click() });
  }
  for (const option of find<HTMLSelectElement>("native-model")?.options ?? []) {
    commands.push({
      title: `Model: ${shortModelName(option.textContent ?? "")}`,
      group: "Create",
      run: () => {
        choose("generation-source", "native");
        choose("native-model", option.value);
      },
    });
  }
  for (const [label, value] of [
    ["Draft", "draft"],
    ["Fast", "fast"],
    ["Best", "best"],
  ] as const) {
    commands.push({ title: `Quality: ${label}`, group: "Create", run: () => choose("native-quality", value) });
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
