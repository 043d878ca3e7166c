// What the studio cannot keep in its data folder, said once where the user looks: at start when the
// folder cannot be written or created, or when a settings write first fails. The session goes on with its changes
// kept in memory until it closes.
import { errorText } from "../core/error_text";
import { logLine } from "../core/app_log";
import { onStorageFailure } from "../core/storage";
import { invoke } from "../host/bridge";
import { need } from "../ui/el";

export function dataFolderNotice(folder: string, why: string): string {
  return `Tolvane cannot save to ${folder} (${why}): settings and the Editor's autosave will not be kept after you close it.`;
}

export function wireDataFolderNotice(): void {
  const box = need("data-notice");
  let folder = "its data folder";
  let told = false;
  const tell = (why: string) => {
    if (told) return;
    told = true;
    need("data-notice-text").textContent = dataFolderNotice(folder, why);
    box.hidden = false;
  };
  need("data-notice-close").addEventListener("click", () => (box.hidden = true));
  onStorageFailure(tell);
  invoke("data_folder")
    .then((state) => {
      if (state.folder !== null) folder = state.folder;
      if (state.cannot_make) tell("it cannot be created");
      else if (state.read_only) tell("read-only");
    })
    .catch((e: unknown) => logLine(`data folder state unknown: ${errorText(e)}`));
}
