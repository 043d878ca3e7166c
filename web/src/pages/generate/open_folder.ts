// "Open output folder" shows the engine's output folder in the file manager.
import { errorText } from "../../core/error_text";
import { registerPageHooks } from "../../core/page_hooks";
import { invoke } from "../../host/bridge";
import { need } from "../../ui/el";

export function wireOpenFolder(): void {
  const message = need("render-msg");
  const openFolder = () => {
    message.textContent = "";
    invoke("open_output_folder").catch((e: unknown) => {
      message.textContent = errorText(e);
    });
  };
  need("open-folder").addEventListener("click", openFolder);
  registerPageHooks({ openOutputFolder: openFolder });
}
