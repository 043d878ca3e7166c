// The Generate page's choices that the frame and start-up act on, so neither reads nor sets the page's
// form: Generate writes its model list and model here and registers how a choice is made.
import type { ModeName } from "./preset_mode";

export interface EngineModel {
  value: string;
  /** Short enough for a command's title. */
  name: string;
}

export type Quality = "draft" | "fast" | "best";

/** How the Generate page makes a choice, every control following. */
export interface GenerateChooser {
  source(source: string): void;
  /** Switches to the standalone engine as well. */
  model(model: string): void;
  mode(mode: ModeName): void;
  quality(quality: Quality): void;
}

let models: readonly EngineModel[] = [];
let model = "";
let chooser: GenerateChooser = {
  source: () => undefined,
  model: () => undefined,
  mode: () => undefined,
  quality: () => undefined,
};

/** The standalone engine's models Generate offers, in its order. */
export function engineModels(): readonly EngineModel[] {
  return models;
}

export function setEngineModels(list: readonly EngineModel[]): void {
  models = list;
}

/** The standalone engine's model chosen on Generate; empty until the page is wired. */
export function chosenModel(): string {
  return model;
}

export function setChosenModel(value: string): void {
  model = value;
}

export function useGenerateChooser(choose: GenerateChooser): void {
  chooser = choose;
}

export const chooseSource = (source: string) => chooser.source(source);
export const chooseModel = (value: string) => chooser.model(value);
export const chooseMode = (mode: ModeName) => chooser.mode(mode);
export const chooseQuality = (quality: Quality) => chooser.quality(quality);
