// "zorv:output": a new file in the engine output folder, announced to the editor's media pool.
import { outputRoot } from "../engines/comfy/output_url";

export const OUTPUT_EVENT = "zorv:output";

export interface OutputEventDetail {
  /** The full path, "/" separators. */
  path: string;
}

/** The full path of a file at the top of the engine output folder. */
export function outputFilePath(name: string): string {
  return `${outputRoot()}/${name}`;
}

export function announceOutput(path: string): void {
  window.dispatchEvent(new CustomEvent<OutputEventDetail>(OUTPUT_EVENT, { detail: { path } }));
}
