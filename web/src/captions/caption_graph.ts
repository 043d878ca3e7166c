// The four-node caption graph run with the Florence-2 PromptGen model, and captioning one picture.
import { runComfyTextPrompt } from "../engines/comfy/text_runner";
import type { ApiPrompt } from "../engines/comfy/types";
import { uploadInput, type UploadFile } from "../engines/comfy/upload";

export type CaptionTask = "prompt_gen_mixed_caption_plus" | "prompt_gen_tags";

const TASK_SETTINGS: Record<CaptionTask, { max_new_tokens: number; do_sample: boolean }> = {
  prompt_gen_mixed_caption_plus: { max_new_tokens: 512, do_sample: true },
  prompt_gen_tags: { max_new_tokens: 256, do_sample: false },
};

export function captionGraph(storedName: string, task: CaptionTask): ApiPrompt {
  return {
    "1": { class_type: "LoadImage", inputs: { image: storedName, upload: "image" }, _meta: { title: "Load Image" } },
    "2": {
      class_type: "DownloadAndLoadFlorence2Model",
      inputs: { model: "MiaoshouAI/Florence-2-large-PromptGen-v2.0", precision: "fp16", attention: "sdpa" },
      _meta: { title: "Florence-2 model" },
    },
    "3": {
      class_type: "Florence2Run",
      inputs: {
        image: ["1", 0],
        florence2_model: ["2", 0],
        text_input: "",
        task,
        fill_mask: true,
        keep_model_loaded: false,
        num_beams: 3,
        output_mask_select: "",
        seed: 1,
        ...TASK_SETTINGS[task],
      },
      _meta: { title: "Florence-2 caption" },
    },
    "4": { class_type: "PreviewAny", inputs: { source: ["3", 2] }, _meta: { title: "Caption" } },
  };
}

export async function captionImage(file: UploadFile, task: CaptionTask): Promise<string> {
  return runComfyTextPrompt(captionGraph(await uploadInput(file), task));
}
