// What each type of node does in a run: the checks on its inputs, the engine job it runs, and the
// value it hands on.
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import type { JobProgress } from "../../core/job_progress";
import { outputUrl } from "../../engines/comfy/output_url";
import { fileToDataUrl } from "../../engines/native/file_data_url";
import { runNativeGenerate } from "../../engines/native/generate";
import { runNativeFx, runNativePost, runNativeVision } from "../../engines/native/tools";
import { waitNativeReady } from "../../engines/native/wait_ready";
import { failureKind, HostFailure, invoke, reworded } from "../../host/bridge";
import { mediaValue, type FusionValue, type MediaValue, type OnNodeOutput } from "./fusion_values";
import type { FusionNode } from "./graph_model";
import { VIDEO_MODELS } from "./node_types";

/** What a node reads from the run it is part of. */
export interface NodeInputs {
  /** The value wired into a port, evaluated once per run; undefined when nothing is wired. */
  input(node: FusionNode, port: string): Promise<FusionValue | undefined>;
  onOutput: OnNodeOutput;
}

type Note = (text: string) => void;

const text = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

/** The message, else the step count when there is one, else the status. */
function stepNote(p: JobProgress, stepWord: string): string {
  if (p.message) return p.message;
  return p.steps ? `${stepWord}${p.step}/${p.steps}` : p.status;
}

const messageNote = (p: JobProgress): string => p.message || p.status;

async function mediaInput(run: NodeInputs, node: FusionNode, port: string, missing: string): Promise<MediaValue> {
  const value = await run.input(node, port);
  if (value?.type !== "media") throw new HostFailure(missing, "invalid_input");
  return value;
}

async function referenceDataUrl(name: string): Promise<string> {
  const reply = await fetch(outputUrl({ filename: name, subfolder: "", type: "output" }));
  if (!reply.ok) throw new HostFailure(`Cannot read ${name}`, "not_found");
  const blob = await reply.blob();
  return fileToDataUrl(new File([blob], name, { type: blob.type || "image/png" }));
}

/**
 * The full path of a file inside the engine output folder; a name that leads out of it (by "..", an
 * absolute path or a link) or names no file fails with a sentence for the node.
 */
async function outputFile(name: string): Promise<string> {
  try {
    return await invoke("output_file", { path: name });
  } catch (e) {
    logLine(`Fusion refused ${name}: ${errorText(e)}`);
    // The program refuses a name that leads out of the folder; any other failure finds no file there.
    const sentence =
      failureKind(e) === "refused"
        ? `${name} lies outside the output folder`
        : `${name} is not a file in the output folder`;
    throw reworded(e, sentence);
  }
}

const randomSeed = () => Math.floor(Math.random() * 2 ** 31);

async function generate(run: NodeInputs, node: FusionNode, note: Note): Promise<FusionValue> {
  const wired = await run.input(node, "prompt");
  const reference = await run.input(node, "ref");
  const prompt = wired?.type === "text" ? wired.text : text(node.params.text);
  if (!prompt.trim()) throw new HostFailure("Needs a prompt", "invalid_input");
  if (reference?.type === "media" && reference.video)
    throw new HostFailure("A reference must be an image", "unsupported");
  const references = reference?.type === "media" ? [await referenceDataUrl(reference.name)] : undefined;
  await waitNativeReady(note);
  const model = text(node.params.model);
  const seed = Number(node.params.seed);
  const items = await runNativeGenerate(
    {
      prompt,
      model,
      quality: text(node.params.quality) as "draft" | "fast" | "best",
      seed: seed >= 0 ? seed : randomSeed(),
      references,
      frames: VIDEO_MODELS.has(model) ? Number(node.params.frames) : undefined,
    },
    (p) => note(stepNote(p, "step ")),
  );
  const first = items[0];
  if (!first) throw new HostFailure("The engine returned nothing", "engine_unreadable");
  return mediaValue(first.filename);
}

/** The node's value by its type; fails with the text its node shows. */
export async function computeNode(run: NodeInputs, node: FusionNode, note: Note): Promise<FusionValue> {
  const p = node.params;
  switch (node.type) {
    case "prompt":
      return { type: "text", text: text(p.text) };
    case "source": {
      const file = text(p.file).trim();
      if (!file) throw new HostFailure("Choose a file", "invalid_input");
      await outputFile(file);
      return mediaValue(file);
    }
    case "generate":
      return generate(run, node, note);
    case "upscale":
    case "interpolate": {
      const source = await mediaInput(run, node, "in", "Connect a media input");
      if (node.type === "interpolate" && !source.video)
        throw new HostFailure("Interpolation needs a video", "unsupported");
      const params = node.type === "upscale" ? { scale: Number(p.scale) } : { factor: Number(p.factor) };
      return mediaValue(await runNativePost(node.type, source.name, params, (r) => note(stepNote(r, ""))));
    }
    case "blur":
    case "grade":
    case "merge": {
      const source = await mediaInput(run, node, node.type === "merge" ? "a" : "in", "Connect a media input");
      const foreground = node.type === "merge" ? await mediaInput(run, node, "b", "Connect a foreground") : undefined;
      const params = {
        source2: foreground?.name,
        amount: Number(p.amount),
        exposure: Number(p.exposure),
        contrast: Number(p.contrast),
        saturation: Number(p.saturation),
      };
      return mediaValue(await runNativeFx(node.type, source.name, params, (r) => note(messageNote(r))));
    }
    case "vision": {
      const source = await mediaInput(run, node, "in", "Connect an image input");
      if (source.video) throw new HostFailure("Vision tools take a still image", "unsupported");
      return mediaValue(await runNativeVision(text(p.mode), source.name, (r) => note(messageNote(r))), false);
    }
    case "output": {
      const value = await mediaInput(run, node, "in", "Connect a media input");
      run.onOutput(node.id, value, await outputFile(value.name));
      return value;
    }
    default:
      throw new HostFailure("Unknown node", "unsupported");
  }
}
