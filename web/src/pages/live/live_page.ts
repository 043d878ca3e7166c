// The Live preview page: camera or screen frames turned into AI frames on the ComfyUI engine, one at a time.
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import { pageHooks, registerPageHooks } from "../../core/page_hooks";
import { sleep } from "../../core/sleep";
import { interruptEngine } from "../../engines/comfy/engine_control";
import { outputRoot, outputUrl } from "../../engines/comfy/output_url";
import { HostFailure, invoke } from "../../host/bridge";
import { incompleteModelsOf } from "../../jobs/model_scan";
import { currentJob, queueBusy, runQueue } from "../../jobs/queue_runner";
import { outputPath } from "../../jobs/result_choice";
import { nextJobId, type RenderJob } from "../../jobs/render_job";
import { appendJob, listJobs, removeJob, setJobStatus } from "../../jobs/job_list";
import { presetList } from "../../presets/preset_list";
import { presetMode } from "../../presets/preset_mode";
import { presetOverrides } from "../../presets/preset_overrides";
import type { Preset } from "../../presets/preset_types";
import { standaloneMode } from "../../presets/presets_config";
import { writeRecipeSidecar } from "../../jobs/recipe_sidecar";
import { fillChoices } from "../../ui/choices";
import { need } from "../../ui/el";
import { captureErrorText, sourceGoneText, type SourceKind } from "./capture_errors";
import { copyKeptFrame, frameRateText, isCurrent, LoopFailure, newRun, runLoop, type LoopDeps } from "./live_loop";

export const STANDALONE_REFUSAL =
  "Live preview runs on the ComfyUI engine, which the standalone Zorv Engine mode does not start.";
const DEFAULT_DIRECTION = "Cinematic natural light, photorealistic";
const IDLE = "Not running. Camera and screen capture begin only after you press Start.";
const FIRST_CHOICE = "Zorv_I2I_FLUX3_KLEIN_EDIT.json";

let stream: MediaStream | null = null;
let running = false;
/** A press waits for the capture to open. */
let opening = false;

const status = (text: string) => (need("live-status").textContent = text);
const button = (id: string) => need<HTMLButtonElement>(id);
const sourceVideo = () => need<HTMLVideoElement>("live-source");

function livePresets(): Preset[] {
  const fits = presetList.filter(
    (p) =>
      presetMode(p) === "Image to Image" &&
      p.fields.images.length <= 1 &&
      !p.fields.sequencer &&
      p.fields.videos.length === 0 &&
      !p.fields.video,
  );
  const first = fits.filter((p) => p.name === FIRST_CHOICE);
  return [...first, ...fits.filter((p) => p.name !== FIRST_CHOICE)];
}

/** The controls that need the ComfyUI engine; the standalone mode never starts it. */
const COMFY_ONLY = ["live-preset", "live-source-kind", "live-resolution", "live-prompt", "live-start"];

export function initLivePresets(): Promise<void> {
  const list = need<HTMLSelectElement>("live-preset");
  fillChoices(
    list,
    livePresets().map((p) => ({ label: p.label, value: p.id })),
    list.value,
  );
  const standalone = standaloneMode();
  for (const id of COMFY_ONLY) need<HTMLInputElement>(id).disabled = standalone;
  if (standalone) status(STANDALONE_REFUSAL);
  else if (need("live-status").textContent === STANDALONE_REFUSAL) status(IDLE);
  return Promise.resolve();
}

function resolution(): number {
  return need<HTMLSelectElement>("live-resolution").value === "768" ? 768 : 512;
}

function liveJob(preset: Preset, png: Blob, size: number): RenderJob {
  const direction = need<HTMLTextAreaElement>("live-prompt").value.trim();
  return {
    id: nextJobId(),
    provider: "local",
    preset: { ...preset, sizes: { ...preset.sizes, "Live preview": [size, size] } },
    prompt: direction === "" ? DEFAULT_DIRECTION : direction,
    format: "Live preview",
    length: "Default",
    film: "",
    overrides: structuredClone(presetOverrides(preset)),
    file: new File([png], "zorv-live.png", { type: "image/png" }),
    extras: new Map(),
    stills: [],
    status: "pending",
    live: true,
  };
}

/** The largest centred square of the source, scaled onto the surface. */
function grabFrame(surface: HTMLCanvasElement): Promise<Blob | null> {
  const video = sourceVideo();
  const side = Math.min(video.videoWidth, video.videoHeight);
  const g = surface.getContext("2d");
  if (!g || side === 0) return Promise.resolve(null);
  g.drawImage(
    video,
    (video.videoWidth - side) / 2,
    (video.videoHeight - side) / 2,
    side,
    side,
    0,
    0,
    surface.width,
    surface.height,
  );
  return new Promise((resolve) => surface.toBlob(resolve, "image/png"));
}

function openCapture(kind: SourceKind): Promise<MediaStream> {
  const devices = navigator.mediaDevices;
  if (!devices) return Promise.reject(new HostFailure("no media devices", "unsupported"));
  // Screen capture must be asked for first thing in the press, before any other wait.
  if (kind === "screen") return devices.getDisplayMedia({ video: true, audio: false });
  return devices.getUserMedia({ video: { width: 768, height: 768 }, audio: false });
}

function releaseCapture(): void {
  running = false;
  for (const track of stream?.getTracks() ?? []) track.stop();
  stream = null;
  sourceVideo().srcObject = null;
}

const STOPPED = "Live capture stopped.";

/** Stop: capture ends, waiting live frames are cancelled and a rendering one is interrupted; `said` tells why. */
export async function stopLive(said = STOPPED): Promise<void> {
  if (!running && !stream && !opening) return;
  newRun();
  releaseCapture();
  for (const job of listJobs()) if (job.live && job.status === "pending") setJobStatus(job, "cancelled");
  // Sent first, but not waited for: the page says it stopped however slow the engine is to answer.
  const interrupted = currentJob()?.live ? interruptEngine().catch(() => undefined) : undefined;
  button("live-start").disabled = false;
  button("live-stop").disabled = true;
  // The live frames set the rendering flag; with nothing else rendering, the machine may sleep again.
  if (!queueBusy()) invoke("set_rendering", { on: false }).catch(() => undefined);
  status(said);
  await interrupted;
}

/** A frame of a preview just stopped may still be ending; the new loop waits for it by itself. */
function otherWorkQueued(): boolean {
  const running = currentJob();
  return (running !== null && !running.live) || listJobs().some((j) => j.status === "pending" && !j.live);
}

function startRefusal(preset: Preset | undefined): string | null {
  if (standaloneMode()) return STANDALONE_REFUSAL;
  if (!preset) return "No compatible image-to-image preset is available. Check presets and their required nodes.";
  if ((preset.issues?.length ?? 0) > 0 || incompleteModelsOf(preset).length > 0)
    return "Resolve this preset's validation issues before starting live preview.";
  if (otherWorkQueued()) return "Finish the render queue before starting live preview.";
  return null;
}

function loopDeps(preset: Preset, surface: HTMLCanvasElement, size: number): LoopDeps {
  return {
    queueBusy,
    hasPicture: () => sourceVideo().videoWidth > 0,
    grabFrame: () => grabFrame(surface),
    makeJob: (png) => liveJob(preset, png, size),
    enqueue: (job) => {
      appendJob(job);
      void runQueue();
    },
    dismiss: removeJob,
    discard: async (item) => {
      await invoke("discard_live_frame", { filename: item.filename, subfolder: item.subfolder });
    },
    readyFrame,
    frameKept: (_job, seconds) => {
      button("live-save").disabled = false;
      status(frameRateText(seconds, size));
    },
    status,
    now: () => performance.now(),
    wait: sleep,
  };
}

async function startLive(): Promise<void> {
  if (running || stream || opening) return;
  const preset = presetList.find((p) => p.id === need<HTMLSelectElement>("live-preset").value);
  const refusal = startRefusal(preset);
  if (refusal || !preset) {
    status(refusal ?? "");
    return;
  }
  const kind: SourceKind = need<HTMLSelectElement>("live-source-kind").value === "screen" ? "screen" : "camera";
  const start = button("live-start");
  start.disabled = true;
  const run = newRun();
  opening = true;
  try {
    const opened = await openCapture(kind);
    if (!isCurrent(run)) {
      for (const track of opened.getTracks()) track.stop();
      return;
    }
    stream = opened;
    const video = sourceVideo();
    video.srcObject = opened;
    video.play().catch(() => undefined);
    const gone = sourceGoneText(kind);
    for (const track of opened.getVideoTracks()) track.addEventListener("ended", () => void stopLive(gone));
  } catch (e) {
    if (isCurrent(run)) status(captureErrorText(kind, e));
    start.disabled = false;
    return;
  } finally {
    opening = false;
  }
  running = true;
  button("live-stop").disabled = false;
  const size = resolution();
  const surface = document.createElement("canvas");
  surface.width = size;
  surface.height = size;
  logLine(`live loop ${run} started`);
  try {
    await runLoop(run, loopDeps(preset, surface, size));
    // A source that stopped giving frames leaves nothing to capture for.
    if (isCurrent(run)) await stopLive();
  } catch (e) {
    if (isCurrent(run)) {
      await stopLive();
      status(e instanceof LoopFailure ? e.message : errorText(e));
    }
  } finally {
    if (isCurrent(run)) start.disabled = false;
    logLine(`live loop ${run} ended`);
  }
}

async function saveFrame(): Promise<void> {
  try {
    const kept = await copyKeptFrame((item) =>
      item.type === "temp"
        ? invoke("save_live_frame", { filename: item.filename, subfolder: item.subfolder })
        : Promise.resolve(item),
    );
    if (!kept) return;
    await writeRecipeSidecar(kept.job, outputPath(outputRoot(), kept.copied));
    await pageHooks.refreshLibrary();
    status("Current AI frame saved to Library.");
  } catch (e) {
    status(errorText(e));
  }
}

/** The job's AI frame decoded beside the one shown; the answer swaps it in, whole, in one step. */
async function readyFrame(job: RenderJob): Promise<() => void> {
  const next = need<HTMLImageElement>("live-output").cloneNode(false) as HTMLImageElement;
  if (job.result) next.src = outputUrl(job.result);
  // A picture that cannot be decoded is shown as the browser shows a broken one.
  await next.decode().catch(() => undefined);
  return () => {
    next.hidden = false;
    need("live-output").replaceWith(next);
  };
}

export function wireLivePage(): void {
  button("live-start").addEventListener("click", () => void startLive());
  button("live-stop").addEventListener("click", () => void stopLive());
  button("live-save").addEventListener("click", () => void saveFrame());
  // Closing or reloading the page ends capture at once; nothing waits for the engine then.
  window.addEventListener("pagehide", releaseCapture);
  registerPageHooks({
    stopLivePreview: () => void stopLive(),
    livePreviewRuns: () => running || opening,
    initLivePresets,
  });
}
