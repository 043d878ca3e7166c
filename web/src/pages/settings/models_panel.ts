// The "Models and memory" panel: caption model state, GPU memory, warm-up and memory release.
import { captionImage } from "../../captions/caption_graph";
import { errorText } from "../../core/error_text";
import { sleep } from "../../core/sleep";
import { freeEngineMemory } from "../../engines/comfy/engine_control";
import { invoke, type GpuMem } from "../../host/bridge";
import { currentJob } from "../../jobs/queue_runner";
import { standaloneMode } from "../../presets/presets_config";
import { el, find } from "../../ui/el";
import { onePixelPng } from "../../jobs/one_pixel_png";

const BUSY = "Wait for the current render to finish.";
/** A caption that came back proves the model is there, whatever the program's file check says. */
let captionRan = false;
const gb = (mb: number) => (mb / 1024).toFixed(1);

export function gpuMemoryText(mem: GpuMem | null): string {
  if (!mem) return "unknown";
  return `${gb(mem.used_mb)} of ${gb(mem.total_mb)} GB in use · ${gb(mem.free_mb)} GB free`;
}

const info = (text: string) => {
  const line = find("models-info");
  if (line) line.textContent = text;
};

export async function refreshModelsPanel(): Promise<void> {
  const body = find("models-body");
  if (!body) return;
  const [ready, mem] = await Promise.all([
    invoke("caption_model_ready").catch(() => false),
    invoke("gpu_mem").catch(() => null),
  ]);
  const present = ready === true || captionRan;
  // Describe and Match style run on the ComfyUI engine only; the standalone mode has no caption model.
  const captionLine = el("p", {}, [
    el("b", {}, ["Caption"]),
    " Describe / Match style model ",
    el("span", { class: present ? "good" : "bad" }, [present ? "ready" : "not downloaded"]),
  ]);
  body.replaceChildren(
    ...(standaloneMode() ? [] : [captionLine]),
    el("p", {}, [el("b", {}, ["GPU memory"]), ` ${gpuMemoryText(mem)}`]),
  );
  const caption = find("caption-dl");
  if (caption) caption.textContent = present ? "Warm up caption model" : "Download caption model (1.5 GB)";
}

async function freeGpuMemory(): Promise<void> {
  if (currentJob()) return info(BUSY);
  await freeEngineMemory();
  await sleep(1200);
  await refreshModelsPanel();
  info("GPU memory freed.");
}

async function prepareCaptionModel(button: HTMLButtonElement): Promise<void> {
  if (currentJob()) return info(BUSY);
  button.disabled = true;
  const started = performance.now();
  const timer = setInterval(
    () => info(`Preparing caption model… ${Math.floor((performance.now() - started) / 1000)}s`),
    1000,
  );
  try {
    await captionImage(onePixelPng("zorv_warm.png"), "prompt_gen_tags");
    captionRan = true;
    info("Caption model ready.");
  } catch (e) {
    info(`Failed: ${errorText(e)}`);
  } finally {
    clearInterval(timer);
    button.disabled = false;
    void refreshModelsPanel();
  }
}

export function wireModelsPanel(): void {
  const free = find<HTMLButtonElement>("vram-free");
  // The standalone engine holds no memory between jobs that a request could release.
  if (free && standaloneMode()) free.hidden = true;
  free?.addEventListener("click", () => void freeGpuMemory());
  const caption = find<HTMLButtonElement>("caption-dl");
  caption?.addEventListener("click", () => void prepareCaptionModel(caption));
}
