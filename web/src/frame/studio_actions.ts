// Everything the studio can be asked to do from the palette, a key or a button, each named once with its
// label and shortcut. The palette, the shortcuts, the buttons' hints and the list of shortcuts read it.
import { pageHooks } from "../core/page_hooks";
import { chooseMode, chooseModel, chooseQuality, engineModels } from "../presets/generate_choices";
import { presetList } from "../presets/preset_list";
import { MODE_NAMES, presetMode } from "../presets/preset_mode";
import { paletteOpen, togglePalette } from "./command_palette";
import { setInterfaceLevel } from "./interface_level";
import { navLinks } from "./navigation";
import { toggleSidebar } from "./side_bar";
import { pageFault } from "../core/page_fault";

export interface Keys {
  /** The event's key, whatever its case. */
  key: string;
  /** "ctrl": Ctrl held; "mod": Ctrl or ⌘ held; none: whatever is held. */
  mod?: "ctrl" | "mod";
}

export interface StudioAction {
  name: string;
  /** The palette's title and the start of a button's tooltip. */
  label: string;
  /** Where the palette files it; none: the palette does not offer it. */
  group?: string;
  keys?: Keys;
  /** The few words a list of shortcuts gives it. */
  hint?: string;
  run: () => void;
  /** Offered and run only while this holds. */
  enabled?: () => boolean;
  /** Whether its key acts while a modal is open (none: it does not; the modal's own keys do). */
  inModal?: () => boolean;
}

/** Ctrl+1 to Ctrl+7, in this order. */
const PAGE_KEYS = ["generate", "storyboard", "library", "queue", "presets", "settings", "live"];

const oneLine = (text: string | null) => (text ?? "").trim().replace(/\s+/g, " ");

function pageActions(): StudioAction[] {
  return navLinks().map((link) => {
    const page = link.dataset.page ?? "";
    const n = PAGE_KEYS.indexOf(page);
    return {
      name: `page:${page}`,
      label: `Go to ${oneLine(link.textContent)}`,
      group: "Navigate",
      ...(n < 0 ? {} : { keys: { key: String(n + 1), mod: "mod" as const }, hint: "switch page" }),
      run: () => link.click(),
    };
  });
}

function choiceActions(): StudioAction[] {
  const modes = MODE_NAMES.map((mode) => ({
    name: `mode:${mode}`,
    label: `Mode: ${mode}`,
    group: "Create",
    run: () => chooseMode(mode),
    // A mode without a preset cannot be chosen.
    enabled: () => presetList.some((p) => presetMode(p) === mode),
  }));
  const models = engineModels().map((model) => ({
    name: `model:${model.value}`,
    label: `Model: ${model.name}`,
    group: "Create",
    run: () => chooseModel(model.value),
  }));
  const qualities = (
    [
      ["Draft", "draft"],
      ["Fast", "fast"],
      ["Best", "best"],
    ] as const
  ).map(([label, quality]) => ({
    name: `quality:${quality}`,
    label: `Quality: ${label}`,
    group: "Create",
    run: () => chooseQuality(quality),
  }));
  return [...modes, ...models, ...qualities];
}

const TOOLS: readonly StudioAction[] = [
  {
    name: "generate",
    label: "Generate now",
    group: "Create",
    keys: { key: "Enter", mod: "ctrl" },
    hint: "generate",
    run: () => pageHooks.generateNow(),
  },
  { name: "open-folder", label: "Open output folder", group: "Library", run: () => pageHooks.openOutputFolder() },
  { name: "level-simple", label: "Interface: Simple", group: "View", run: () => setInterfaceLevel("simple") },
  { name: "level-pro", label: "Interface: Pro", group: "View", run: () => setInterfaceLevel("pro") },
  {
    name: "palette",
    label: "Command palette",
    keys: { key: "k", mod: "mod" },
    hint: "commands",
    run: togglePalette,
    // Its key closes it again; under any other modal it does not open.
    inModal: paletteOpen,
  },
  { name: "side-bar", label: "Hide or show the side bar", keys: { key: "\\", mod: "ctrl" }, run: toggleSidebar },
];

export const isEnabled = (action: StudioAction) => action.enabled?.() ?? true;

/** Every action, in the palette's order. */
export function studioActions(): StudioAction[] {
  return [...pageActions(), ...choiceActions(), ...TOOLS];
}

/** One of the fixed actions (not a page, mode, model or quality). */
export function toolAction(name: string): StudioAction {
  const action = TOOLS.find((a) => a.name === name);
  if (!action) throw pageFault(`no studio action ${name}`);
  return action;
}

function pressed(keys: Keys, e: KeyboardEvent): boolean {
  if (e.key.toLowerCase() !== keys.key.toLowerCase()) return false;
  if (keys.mod === "ctrl") return e.ctrlKey;
  if (keys.mod === "mod") return e.ctrlKey || e.metaKey;
  return true;
}

/**
 * The enabled action a key press runs, or null when the studio leaves the key alone. While a modal is
 * open only the actions that belong to it act. Escape is the modal stack's own.
 */
export function shortcutFor(e: KeyboardEvent, inModal = false): StudioAction | null {
  const keyed = [...pageActions(), ...TOOLS];
  const acts = (a: StudioAction) => isEnabled(a) && (!inModal || (a.inModal?.() ?? false));
  return keyed.find((a) => a.keys && pressed(a.keys, e) && acts(a)) ?? null;
}
