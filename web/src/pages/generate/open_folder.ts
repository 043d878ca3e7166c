// "Open output folder" shows the engine's output folder in the file manager.
import { registerPageHooks } from "../../core/page_hooks";
import { invoke } from "../../host/bridge";
import { need } from "../../ui/el";

export function wireOpenFolder(): void {
  const message = need("render-msg");
  const openFolder = () => {
    message.textContent = "";
    invoke("open_output_folder").catch((e: unknown) => {
      message.textContent = e instanceof Error ? e.message : String(e);
    });
  };
  need("open-folder").addEventListener("click", openFolder);
  registerPageHooks({ openOutputFolder: openFolder });
}
