// The command palette: a field that filters the studio's commands, arrow keys to choose,
// Enter to run. Items are drawn as text nodes.
import { searchFolded } from "../core/search_fold";
import { el, need } from "../ui/el";
import { openModal, type Modal } from "../ui/modal_stack";
import { focusLost, focusShownPage } from "./navigation";

export interface PaletteCommand {
  title: string;
  group: string;
  run: () => void;
}

const PALETTE_LIMIT = 30;

/** The commands whose title and group hold every word of the query, as searches fold them; at most 30. */
export function filterCommands(commands: readonly PaletteCommand[], query: string): PaletteCommand[] {
  const words = searchFolded(query).split(/\s+/).filter(Boolean);
  return commands
    .filter((c) => {
      const text = searchFolded(`${c.title} ${c.group}`);
      return words.every((w) => text.includes(w));
    })
    .slice(0, PALETTE_LIMIT);
}

let offered: () => PaletteCommand[] = () => [];
let commands: PaletteCommand[] = [];
let shown: PaletteCommand[] = [];
let selected = 0;
let modal: Modal | null = null;

const dim = () => need("palette");
const field = () => need<HTMLInputElement>("palette-input");

export function paletteOpen(): boolean {
  return !dim().hidden;
}

function drawList(): void {
  const list = need("palette-list");
  list.replaceChildren(
    ...shown.map((c, i) =>
      el(
        "li",
        { id: `pal-${i}`, role: "option", "aria-selected": String(i === selected), class: i === selected ? "on" : "" },
        [el("span", { class: "pal-title" }, [c.title]), el("span", { class: "pal-group" }, [c.group])],
      ),
    ),
  );
  const item = document.getElementById(`pal-${selected}`);
  if (item) {
    field().setAttribute("aria-activedescendant", item.id);
    item.scrollIntoView?.({ block: "nearest" });
  } else {
    field().removeAttribute("aria-activedescendant");
  }
}

function filter(): void {
  shown = filterCommands(commands, field().value);
  selected = 0;
  drawList();
}

function openPalette(): void {
  commands = offered();
  field().value = "";
  dim().hidden = false;
  modal = openModal(dim(), closePalette);
  filter();
  field().focus();
}

function closePalette(): void {
  dim().hidden = true;
  modal?.release();
  modal = null;
  if (focusLost()) focusShownPage();
}

export function togglePalette(): void {
  if (paletteOpen()) closePalette();
  else openPalette();
}

function run(command: PaletteCommand | undefined): void {
  if (!command) return;
  closePalette();
  command.run();
}

function select(index: number): void {
  selected = Math.max(0, Math.min(shown.length - 1, index));
  drawList();
}

/** `offer` gives the commands afresh each time the palette opens. */
export function wirePalette(offer: () => PaletteCommand[]): void {
  offered = offer;
  const input = el("input", {
    id: "palette-input",
    type: "text",
    placeholder: "Type a command… (model, mode, page)",
    "aria-label": "Command",
    role: "combobox",
    "aria-controls": "palette-list",
    "aria-expanded": "true",
    autocomplete: "off",
    spellcheck: "false",
  });
  const list = el("ul", { id: "palette-list", class: "palette-list", role: "listbox", "aria-label": "Commands" });
  const box = el(
    "div",
    { class: "palette-box", role: "dialog", "aria-modal": "true", "aria-label": "Command palette" },
    [input, list],
  );
  const area = el("div", { id: "palette", class: "palette" }, [box]);
  area.hidden = true;
  document.body.append(area);

  input.addEventListener("input", filter);
  input.addEventListener("keydown", (e) => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => select(selected + 1),
      ArrowUp: () => select(selected - 1),
      Enter: () => run(shown[selected]),
    };
    const act = Object.hasOwn(keys, e.key) ? keys[e.key] : undefined;
    if (!act || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    e.stopPropagation();
    act();
  });
  list.addEventListener("mousedown", (e) => {
    const item = e.target instanceof Element ? e.target.closest("li[id^='pal-']") : null;
    if (!item) return;
    e.preventDefault();
    run(shown[Number(item.id.slice(4))]);
  });
  area.addEventListener("mousedown", (e) => {
    if (e.target === area) closePalette();
  });
}
