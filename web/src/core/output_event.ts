// "zorv:output": a new file in the engine output folder, announced to the editor's media pool.

export const OUTPUT_EVENT = "zorv:output";

export interface OutputEventDetail {
  /** The full path, "/" separators. */
  path: string;
}

export function announceOutput(path: string): void {
  window.dispatchEvent(new CustomEvent<OutputEventDetail>(OUTPUT_EVENT, { detail: { path } }));
}
