// The shipped presets configuration, as the interface uses it, and the mode the studio runs in.
import { readStored } from "./preset_storage";

export interface PresetsConfig {
  folders?: string[];
  labels?: Record<string, string>;
  quick?: Record<string, string[]>;
  featured?: string[];
  featuredImage?: string[];
  defaultPrompt?: string;
  films?: string[];
  [key: string]: unknown;
}

let config: PresetsConfig = {};

/** The shipped presets file as start-up read it ({} before). */
export function presetsConfig(): PresetsConfig {
  return config;
}

export function setPresetsConfig(next: PresetsConfig): void {
  config = next;
}

let standalone: boolean | undefined;

/** Fixed for the life of the page: only the exact stored text "1" selects the ComfyUI mode. */
export function standaloneMode(): boolean {
  standalone ??= readStored("zorv.comfy") !== "1";
  return standalone;
}
