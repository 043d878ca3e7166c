// The preset the Generate page renders with. Generate makes a preset current (its picker, its mode bar,
// a recipe, a preset card, start-up's first choice); the Presets page marks its card and Storyboard
// falls back on it.
import type { Preset } from "./preset_types";

type Chooser = (preset: Preset) => void;

let current: Preset | null = null;
let chooser: Chooser = () => undefined;
const watchers: (() => void)[] = [];

/** Null until start-up makes one current. */
export function currentPreset(): Preset | null {
  return current;
}

/** The Generate page's own selection (null: none yet); the watchers follow. */
export function setCurrentPreset(preset: Preset | null): void {
  current = preset;
  for (const watcher of watchers) watcher();
}

export function watchCurrentPreset(watcher: () => void): void {
  watchers.push(watcher);
}

/** The Generate page registers how it makes a preset current, every control following. */
export function usePresetChooser(choose: Chooser): void {
  chooser = choose;
}

/** Asks the Generate page to make `preset` current. */
export function choosePreset(preset: Preset): void {
  chooser(preset);
}
