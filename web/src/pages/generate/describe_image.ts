// "Describe image": the ComfyUI engine's caption of the source picture becomes the prompt.
import { captionImage } from "../../captions/caption_graph";
import { errorText } from "../../core/error_text";
import { setEngineState } from "../../frame/engine_state";
import { currentJob } from "../../jobs/queue_runner";
import { isVideoFile } from "../../core/video_file";
import { find } from "../../ui/el";
import { showError } from "./feedback";
import { setPromptText } from "./prompt_history_view";

const MOTION = " Cinematic live-action, slow deliberate motion, one continuous shot.";
const NO_CAPTION = "No caption came back. First run downloads the Florence-2 model (1.5 GB); try again in a minute.";

export async function describeImage(source: File | null): Promise<void> {
  const button = find<HTMLButtonElement>("describe");
  if (!source || isVideoFile(source)) {
    showError("Drop an image first.");
    return;
  }
  if (currentJob()) {
    showError("Wait for the current render to finish.");
    return;
  }
  const started = performance.now();
  const label = (text: string) => {
    if (button) button.textContent = text;
  };
  if (button) button.disabled = true;
  label("Describing…");
  const timer = setInterval(() => {
    const s = Math.floor((performance.now() - started) / 1000);
    label(`Describing… ${s}s${s > 20 ? " (first run downloads the caption model)" : ""}`);
  }, 1000);
  try {
    setEngineState("Describing", "busy");
    const caption = (await captionImage(source, "prompt_gen_mixed_caption_plus")).trim();
    if (caption === "") showError(NO_CAPTION);
    else setPromptText(`${caption}${MOTION}`);
  } catch (e) {
    showError(errorText(e));
  } finally {
    clearInterval(timer);
    if (button) button.disabled = false;
    label("Describe image");
    setEngineState("Ready");
  }
}
