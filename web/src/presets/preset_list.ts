// The presets of the running interface, built once per start-up (built-in or from workflows).
import type { Preset } from "./preset_types";

export const presetList: Preset[] = [];

const watchers: (() => void)[] = [];

/** Called after the list was built and whenever a preset's checked issues change. */
export function watchPresets(watcher: () => void): void {
  watchers.push(watcher);
}

export function presetsChanged(): void {
  for (const watcher of watchers) watcher();
}
