// Jobs on the built-in presets for the queue's tests.
import { defaultOverrides } from "../presets/preset_overrides";
import { makeNativePresets } from "../presets/native_presets";
import type { Preset } from "../presets/preset_types";
import { nextJobId, type JobFile, type RenderJob } from "./render_job";
import { listJobs, removeJob } from "./job_list";

const presets: Preset[] = [];
makeNativePresets(presets, {});

export function builtIn(label: string): Preset {
  const preset = presets.find((p) => p.label === label);
  if (!preset) throw new Error(`no built-in preset ${label}`);
  return preset;
}

export function testFile(name: string, type = "image/png", size = 10): JobFile {
  return { name, type, size, arrayBuffer: () => Promise.resolve(new ArrayBuffer(size)) };
}

export function makeJob(over: Partial<RenderJob> = {}): RenderJob {
  return {
    id: nextJobId(),
    provider: "native",
    preset: builtIn("Text to Image"),
    prompt: "a lighthouse",
    format: "Default",
    length: "Default",
    film: "",
    overrides: defaultOverrides(),
    file: null,
    extras: new Map(),
    stills: [],
    status: "pending",
    project: "",
    ...over,
  };
}

/** Empties the page's job list between tests. */
export function clearJobs(): void {
  for (const job of listJobs()) removeJob(job);
}
