// The shipped presets configuration, as the interface uses it, and the mode the studio runs in.
import { isRecord } from "../core/is_record";
import { jsonFaultPosition } from "../core/json_position";
import { HostFailure } from "../host/failure";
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

/** The shipped presets file read from its text; a text that is no record says where it breaks off. */
export function readPresetsConfig(text: string): PresetsConfig {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (e) {
    const where = jsonFaultPosition(text);
    const sentence = `The presets file presets.json is not JSON${where ? `: it breaks off at ${where}` : ""}.`;
    throw new HostFailure(sentence, "invalid_input", "presets.json", { cause: e });
  }
  if (!isRecord(value))
    throw new HostFailure("The presets file presets.json holds no record of presets.", "invalid_input", "presets.json");
  return value;
}

let standalone: boolean | undefined;

/** Fixed for the life of the page: only the exact stored text "1" selects the ComfyUI mode. */
export function standaloneMode(): boolean {
  standalone ??= readStored("zorv.comfy") !== "1";
  return standalone;
}
