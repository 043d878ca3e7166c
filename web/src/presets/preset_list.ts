// The presets of the running interface, built once per start-up (built-in or from workflows).
import type { Preset } from "./preset_types";

export const presetList: Preset[] = [];
