// The queue's job record: what a press, a shot or a live frame asks the queue to render.
import type { FailureKind, OutputItem } from "../host/bridge";
import type { PresetOverrides } from "../presets/preset_overrides";
import type { Preset } from "../presets/preset_types";
import type { Provider } from "./providers";

export type JobStatus = "pending" | "running" | "done" | "failed" | "cancelled";

/** A file the job sends; page files are `File`s, tests hand in plain objects of the same shape. */
export interface JobFile {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface StoryboardLink {
  id: string;
  index: number;
  total: number;
  name: string;
}

export interface RenderJob {
  id: number;
  provider?: Provider;
  quality?: "best" | "fast" | "draft";
  nativeModel?: string;
  nativeFrames?: number;
  enhance?: boolean;
  cloudModel?: string;
  cloudDuration?: number;
  preset: Preset;
  prompt: string;
  format: string;
  length: string;
  film: string;
  overrides: PresetOverrides;
  file: JobFile | null;
  extras: Map<string, JobFile>;
  stills: JobFile[];
  status: JobStatus;
  project?: string;
  started?: number;
  elapsed?: number;
  result?: OutputItem;
  error?: string;
  /** The kind of its failure, which the queue decides by. */
  errorKind?: FailureKind;
  /** It failed because its engine went away, not because of the job itself. */
  engineLost?: boolean;
  /** It failed because its engine ran out of GPU memory, as the engine's exception said. */
  outOfMemory?: boolean;
  /** What the engine said last as it went, shown apart from the error's sentence. */
  engineWords?: string;
  /** The output folder's clock as the job was sent (`output_mark`): only a file made since is its result. */
  resultsSince?: string;
  seedUsed?: number;
  board?: StoryboardLink;
  live?: boolean;
  smoke?: boolean;
  retried?: boolean;
}

let counter = 0;

export function nextJobId(): number {
  counter += 1;
  return counter;
}

export function deepCopyOverrides(overrides: PresetOverrides): PresetOverrides {
  return structuredClone(overrides);
}

/** A new pending job with every setting of `job` ("Again", the out-of-memory retry). */
export function requeueCopy(job: RenderJob): RenderJob {
  const copy: RenderJob = {
    ...job,
    id: nextJobId(),
    status: "pending",
    overrides: deepCopyOverrides(job.overrides),
    extras: new Map(job.extras),
    stills: [...job.stills],
  };
  delete copy.error;
  delete copy.errorKind;
  delete copy.engineLost;
  delete copy.outOfMemory;
  delete copy.engineWords;
  delete copy.resultsSince;
  delete copy.result;
  delete copy.elapsed;
  delete copy.started;
  delete copy.seedUsed;
  return copy;
}
