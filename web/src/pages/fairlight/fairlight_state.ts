// What the audio page knows beside its controls: which tools have a job in flight, and which
// source listing is the newest asked for.
import { latestOnly } from "../../ui/choices";
import type { AudioTask } from "./audio_tools";

export class FairlightState {
  /** Each tool runs one job at a time; the others stay usable meanwhile. */
  readonly running = new Set<AudioTask>();
  /** Only the newest of overlapping listings fills the source lists. */
  readonly sourceListing = latestOnly();
}
