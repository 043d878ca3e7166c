// How long and how much memory a standalone-engine render will take, before it is queued.
import type { NativeHealth } from "../../engines/native/health";

interface ModelCost {
  /** Seconds to load the model when the engine switches to it. */
  load: number;
  memory: string;
  video: boolean;
  perStep: number;
  fixed: number;
  steps: Record<"draft" | "fast" | "best", number>;
  note?: string;
}

const MODELS: Record<string, ModelCost> = {
  "flux3-klein": {
    load: 0,
    memory: "about 8 GB",
    video: false,
    perStep: 5.3,
    fixed: 2,
    steps: { draft: 4, fast: 8, best: 16 },
  },
  "z-image-turbo": {
    load: 50,
    memory: "about 8 GB",
    video: false,
    perStep: 6.4,
    fixed: 4,
    steps: { draft: 6, fast: 9, best: 9 },
  },
  "qwen-image": {
    load: 90,
    memory: "streams from RAM",
    video: false,
    perStep: 15,
    fixed: 8,
    steps: { draft: 4, fast: 4, best: 20 },
  },
  "ideogram-4": {
    load: 65,
    memory: "streams from RAM, about 20 GB RAM",
    video: false,
    perStep: 15,
    fixed: 25,
    steps: { draft: 12, fast: 24, best: 48 },
  },
  "wan-2.2": {
    load: 50,
    memory: "streams from RAM",
    video: true,
    perStep: 8,
    fixed: 20,
    steps: { draft: 12, fast: 20, best: 30 },
  },
  "ltx-2.5": {
    load: 120,
    memory: "streams from RAM, about 24 GB RAM",
    video: true,
    perStep: 1.55,
    fixed: 35,
    steps: { draft: 8, fast: 8, best: 8 },
    note: "a new prompt adds about 80 s once",
  },
};

export const DEFAULT_PREFLIGHT_MODEL = "flux3-klein";
const DEFAULT_STEPS = 16;
const DEFAULT_FRAMES = 49;
const SLOW_LINK_GBPS = 8;

/** "about 85 s" below 90 seconds, "about 2 min" from there on; halves round up. */
export function durationText(seconds: number): string {
  if (seconds < 90) return `about ${Math.max(5, Math.round(seconds / 5) * 5)} s`;
  return `about ${Math.round(seconds / 60)} min`;
}

/** An option's text up to its first " — ", then up to its first " · ". */
export function shortModelName(optionText: string): string {
  return (optionText.split(" — ")[0] ?? "").split(" · ")[0] ?? "";
}

export interface PreflightChoice {
  model: string;
  quality: string;
  /** The clip length list's value; empty when there is none. */
  frames: string;
  /** The model option's text. */
  optionText: string;
}

export interface PreflightLines {
  name: string;
  /** "16 steps", or "8 steps, 121 frames" for video models. */
  work: string;
  time: string;
  /** "(includes about 50 s to load this model)" when a load is counted. */
  load: string | null;
  memory: string;
  note: string | null;
  warning: string | null;
  engine: string | null;
}

const own = <T>(table: Record<string, T>, key: string): T | undefined =>
  Object.hasOwn(table, key) ? table[key] : undefined;

function isLoaded(model: string, active: string | undefined): boolean {
  if (active === undefined) return false;
  return active === model || (model === "qwen-image" && active.startsWith("qwen-image"));
}

export function preflightEstimate(choice: PreflightChoice, health: NativeHealth | undefined): PreflightLines {
  const cost = own(MODELS, choice.model) ?? MODELS[DEFAULT_PREFLIGHT_MODEL]!;
  const steps = own(cost.steps, choice.quality) ?? DEFAULT_STEPS;
  const frames = Number(choice.frames) || DEFAULT_FRAMES;
  const weight = choice.model === "ltx-2.5" ? 0.25 : 1;
  const factor = !cost.video ? 1 : choice.model === "wan-2.2" ? frames / 25 : frames;
  const seconds = cost.fixed + cost.perStep * steps * weight * factor;
  const load = health && isLoaded(choice.model, health.active) ? 0 : cost.load;
  const h2d = health?.gpu?.h2d_gbps;
  return {
    name: shortModelName(choice.optionText),
    work: cost.video ? `${steps} steps, ${frames} frames` : `${steps} steps`,
    time: durationText(seconds + load),
    load: load === 0 ? null : `(includes ${durationText(load)} to load this model)`,
    memory: cost.memory,
    note: cost.note ?? null,
    warning:
      typeof h2d === "number" && h2d < SLOW_LINK_GBPS && cost.memory.startsWith("streams")
        ? `GPU link measured at ${h2d} GB/s (normal is 20+). Large models will be slow until PCIe is fixed (BIOS / power mode).`
        : null,
    engine: health && health.state !== "ready" ? `Engine is ${health.state}.` : null,
  };
}
