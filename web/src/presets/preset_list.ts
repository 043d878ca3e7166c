// The presets of the running interface, built once per start-up (built-in or from workflows).
import type { Preset } from "./preset_types";

export const presetList: Preset[] = [];

/** A workflow file that did not become a preset, and why in one line. */
export interface RefusedWorkflow {
  name: string;
  folder: string;
  reason: string;
}

/** The workflow files of the last reading that were left out, in the order read. */
export const refusedWorkflows: RefusedWorkflow[] = [];

const watchers: (() => void)[] = [];

/** Called after the list was built and whenever a preset's checked issues change. */
export function watchPresets(watcher: () => void): void {
  watchers.push(watcher);
}

export function presetsChanged(): void {
  for (const watcher of watchers) watcher();
}
