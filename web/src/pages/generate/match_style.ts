// "Match style": words about a reference picture's look, and its caption's style tags, added to the prompt.
import { captionImage } from "../../captions/caption_graph";
import { matchStyleWords, styleTags } from "../../captions/style_words";
import { errorText } from "../../core/error_text";
import { setEngineState } from "../../frame/engine_state";
import { currentJob } from "../../jobs/queue_runner";
import { need } from "../../ui/el";
import { showError } from "./feedback";
import { HostFailure } from "../../host/bridge";

const SIDE = 64;

export interface PromptTerms {
  has(term: string): boolean;
  add(term: string): void;
}

async function pictureWords(url: string): Promise<string[]> {
  const image = new Image();
  image.src = url;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = SIDE;
  canvas.height = SIDE;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new HostFailure("no drawing surface", "unsupported");
  ctx.drawImage(image, 0, 0, SIDE, SIDE);
  return matchStyleWords(ctx.getImageData(0, 0, SIDE, SIDE).data);
}

export async function matchStyle(file: File, terms: PromptTerms): Promise<void> {
  if (currentJob()) {
    showError("Wait for the current render to finish.");
    return;
  }
  const button = need<HTMLButtonElement>("style-ref");
  button.disabled = true;
  button.textContent = "Matching…";
  const url = URL.createObjectURL(file);
  try {
    const words = await pictureWords(url);
    const tags = styleTags(await captionImage(file, "prompt_gen_tags").catch(() => ""));
    for (const phrase of [...words, ...tags]) if (!terms.has(phrase)) terms.add(phrase);
  } catch (e) {
    showError(`Match style failed: ${errorText(e)}`);
  } finally {
    URL.revokeObjectURL(url);
    button.disabled = false;
    button.textContent = "Match style";
    setEngineState("Ready");
  }
}

export function wireMatchStyle(terms: PromptTerms): void {
  const picker = need<HTMLInputElement>("style-file");
  need("style-ref").addEventListener("click", () => picker.click());
  picker.addEventListener("change", () => {
    const file = picker.files?.[0];
    picker.value = "";
    if (file) void matchStyle(file, terms);
  });
}
