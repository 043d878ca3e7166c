// A queued job on the ComfyUI engine: its files uploaded, its workflow copy patched, run to its outputs.
import { pageState } from "../core/page_state";
import { runComfyPrompt } from "../engines/comfy/prompt_runner";
import { beforeQueued } from "../engines/comfy/submit_prompt";
import { toApiPrompt } from "../engines/comfy/to_api_prompt";
import type { ApiPrompt, UiNode } from "../engines/comfy/types";
import { uploadInput } from "../engines/comfy/upload";
import type { OutputItem } from "../host/bridge";
import { patchWorkflow } from "../presets/patch_workflow";
import { stopIfCancelled, type JobContext } from "./job_context";
import { queuedWait } from "./queued_wait";
import type { RenderJob } from "./render_job";

/** Live frames go to the engine's temporary outputs instead of its output folder. */
export function previewOnly(prompt: ApiPrompt): void {
  for (const node of Object.values(prompt)) {
    if (node.class_type !== "SaveImage") continue;
    node.class_type = "PreviewImage";
    delete node.inputs.filename_prefix;
  }
}

const inputTitle = (node: UiNode) => (typeof node.title === "string" && node.title !== "" ? node.title : "image");

/** The job's files uploaded and its workflow copy patched into the prompt to queue. */
async function preparedPrompt(job: RenderJob, ctx: JobContext): Promise<ApiPrompt> {
  const f = job.preset.fields;
  let sourceName = "";
  if ((f.image || f.video) && job.file) {
    ctx.progress(2, f.video ? "Uploading video" : "Uploading image");
    sourceName = await uploadInput(job.file);
  }
  const extraNames = new Map<string, string>();
  for (const node of [...f.images.slice(1), ...f.videos.slice(1)]) {
    const file = job.extras.get(String(node.id));
    if (!file) continue;
    ctx.progress(3, `Uploading ${inputTitle(node)}`);
    extraNames.set(String(node.id), await uploadInput(file));
  }
  const stillPaths: string[] = [];
  if (f.multi) {
    for (const [i, still] of job.stills.entries()) {
      ctx.progress(3, `Uploading still ${i + 1} / ${job.stills.length}`);
      stillPaths.push(`${pageState.engineInputFolder}/${await uploadInput(still)}`);
    }
  }
  stopIfCancelled(ctx.signal);
  ctx.progress(4, "Preparing workflow");
  const copy = structuredClone(job.preset.workflow);
  await patchWorkflow(copy, job, sourceName, extraNames, stillPaths);
  const prompt = await toApiPrompt(copy);
  if (job.live) previewOnly(prompt);
  return prompt;
}

export async function runComfyJob(job: RenderJob, ctx: JobContext): Promise<OutputItem[]> {
  const prompt = await beforeQueued(preparedPrompt(job, ctx));
  stopIfCancelled(ctx.signal);
  ctx.progress(6, "Queued");
  const waiting = queuedWait((percent, text, eta) => ctx.progress(percent, text, eta));
  try {
    return await runComfyPrompt(
      prompt,
      (p) => {
        waiting.report(p);
        ctx.report(p);
      },
      { signal: ctx.signal },
    );
  } finally {
    waiting.stop();
  }
}
