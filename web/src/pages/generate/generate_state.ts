// What the Generate page holds between presses: the current mode and the chosen files (the current preset
// is presets/current_preset.ts, which other pages read too).
import { type ModeName } from "../../presets/preset_mode";
import { INITIAL_MODE } from "./modes";

export interface GenerateState {
  currentMode: ModeName;
  /** The one source image or video. */
  sourceFile: File | null;
  /** Node id (as text) of a further input or mask → its file; kept across preset changes. */
  extraInputs: Map<string, File>;
  /** Stills for a multi-image loader; kept across preset changes. */
  sequencerStills: File[];
}

export const generateState: GenerateState = {
  currentMode: INITIAL_MODE,
  sourceFile: null,
  extraInputs: new Map(),
  sequencerStills: [],
};
