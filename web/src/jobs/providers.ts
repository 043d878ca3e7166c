// The generation providers, one row each: the text of its entry in Generate's source list, the engine
// that runs its jobs, the modes it makes, how the queue runs a job, whether a running job can be
// stopped, and the command that hands the program its key. The `Provider` type and every list of
// providers come from here, so a new provider is one row.
import type { CommandName } from "../host/bridge";
import type { ModeName } from "../presets/preset_mode";
import { runCloudImageJob, runCloudVideoJob } from "./cloud_jobs";
import { runComfyJob } from "./comfy_job";
import type { Branch } from "./job_context";
import { runNativeJob } from "./native_job";

const MIB = 1024 * 1024;

interface ProviderFields {
  id: string;
  label: string;
  /** The ComfyUI engine runs the preset's own workflow; the standalone engine and the cloud services do not. */
  engine: "comfy" | "standalone" | "cloud";
  /**
   * The modes its jobs may have, the first being the one a change to this source moves to, and the
   * sentence a press in another mode reads; null for every mode (the standalone model narrows them).
   */
  modes: { allowed: readonly ModeName[]; refusal: string } | null;
  /** What a source file it sends must be; null when the engine takes any. */
  sourceLimit: { types: readonly string[]; maxBytes: number; refusal: string } | null;
  /** The id of the Generate page's group of controls that only this source uses. */
  controls: string | null;
  run: Branch;
  /** Whether Cancel may stop a running job; a submitted cloud job runs to its end. */
  cancellable: boolean;
  /** The command that connects its key for the session; null for the local engines. */
  keyCommand: CommandName | null;
}

/** The first row is the source list's default, and runs the jobs that name no provider. */
export const PROVIDERS = [
  {
    id: "local",
    label: "Local GPU",
    engine: "comfy",
    modes: null,
    sourceLimit: null,
    controls: null,
    run: runComfyJob,
    cancellable: true,
    keyCommand: null,
  },
  {
    id: "native",
    label: "Zorv Engine — images and video (standalone, local)",
    engine: "standalone",
    modes: null,
    sourceLimit: null,
    controls: "native-quality-wrap",
    run: runNativeJob,
    cancellable: true,
    keyCommand: null,
  },
  {
    id: "cloud",
    label: "Cloud — OpenAI images (API credits)",
    engine: "cloud",
    modes: {
      allowed: ["Text to Image"],
      refusal: "Cloud generation currently supports Text to Image. Choose that mode first.",
    },
    sourceLimit: null,
    controls: null,
    run: runCloudImageJob,
    cancellable: false,
    keyCommand: "cloud_key",
  },
  {
    id: "ltx",
    label: "Cloud — LTX video (API credits)",
    engine: "cloud",
    modes: {
      allowed: ["Text to Video", "Image to Video"],
      refusal: "LTX cloud supports Text to Video and Image to Video.",
    },
    sourceLimit: {
      types: ["image/png", "image/jpeg", "image/webp"],
      maxBytes: 20 * MIB,
      refusal: "Cloud video source must be a PNG, JPEG or WebP image under 20 MB.",
    },
    controls: "cloud-video-controls",
    run: runCloudVideoJob,
    cancellable: false,
    keyCommand: "cloud_video_key",
  },
] as const satisfies readonly ProviderFields[];

type Row = (typeof PROVIDERS)[number];
type KeyedRow = Extract<Row, { keyCommand: string }>;

export type Provider = Row["id"];
/** A row as the code reads it, whichever provider it is. */
export type ProviderRow = ProviderFields & { id: Provider };
/** The providers whose key the user connects in Settings. */
export type KeyedProvider = KeyedRow["id"];

export const isProvider = (v: unknown): v is Provider => PROVIDERS.some((p) => p.id === v);

/** The row of a provider; none, or a name no row has, is the first (self-test jobs carry none). */
export function providerRow(id: string | undefined): ProviderRow {
  return PROVIDERS.find((p) => p.id === id) ?? PROVIDERS[0];
}

export const providerOf = (job: { provider?: Provider }): ProviderRow => providerRow(job.provider);

export function keyCommandOf(id: KeyedProvider): KeyedRow["keyCommand"] {
  return PROVIDERS.find((p): p is KeyedRow => p.id === id)!.keyCommand;
}
