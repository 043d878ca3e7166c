// "Open output folder" shows the engine's output folder in the file manager.
import { invoke } from "../../host/bridge";
import { need } from "../../ui/el";

export function wireOpenFolder(): void {
  const message = need("render-msg");
  need("open-folder").addEventListener("click", () => {
    message.textContent = "";
    invoke("open_output_folder").catch((e: unknown) => {
      message.textContent = e instanceof Error ? e.message : String(e);
    });
  });
}
