// An engine that went away under a job: a kind the code tests, and the sentences the user reads for it.
// The sentences live in one JSON file, which the end-to-end tests read too.
import { HostFailure } from "../host/bridge";
import texts from "./engine_lost_texts.json";

/** What a job reads when the standalone engine, or the ComfyUI engine, went away under it; what a
 *  storyboard run whose shots were lost that way advises; what a job reads when the standalone
 *  engine ended before it was ready; and when ComfyUI was gone before the job reached it. */
export const ENGINE_LOST_TEXT: Readonly<{
  standalone: string;
  comfy: string;
  storyboard: string;
  starting: string;
  comfyGone: string;
}> = texts;

/** A job's request failed because its engine is gone, not because of the job: the kind "engine_lost". */
export class EngineLost extends HostFailure {
  override readonly name: string = "EngineLost";
  /** What the engine itself said last (its log's last line), shown apart from the sentence; empty when nothing. */
  readonly engineWords: string;

  constructor(message: string, options?: ErrorOptions & { engineWords?: string }) {
    super(message, "engine_lost", "", options);
    this.engineWords = options?.engineWords ?? "";
  }
}

/** The engine's own words a failure carries, else the empty text. */
export function engineWordsOf(failure: unknown): string {
  return failure instanceof EngineLost ? failure.engineWords : "";
}
