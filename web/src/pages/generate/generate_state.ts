// What the Generate page holds between presses: the current preset and mode and the chosen files.
import type { Preset } from "../../presets/preset_types";
import { type ModeName } from "../../presets/preset_mode";
import { INITIAL_MODE } from "./modes";

export interface GenerateState {
  /** The selected preset; null until start-up selects one. */
  currentPreset: Preset | null;
  currentMode: ModeName;
  /** The one source image or video. */
  sourceFile: File | null;
  /** Node id (as text) of a further input or mask → its file; kept across preset changes. */
  extraInputs: Map<string, File>;
  /** Stills for a multi-image loader; kept across preset changes. */
  sequencerStills: File[];
}

export const generateState: GenerateState = {
  currentPreset: null,
  currentMode: INITIAL_MODE,
  sourceFile: null,
  extraInputs: new Map(),
  sequencerStills: [],
};
