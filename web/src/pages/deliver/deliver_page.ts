// The Deliver page: re-encode a library video, hop to the editor's export, open the output folder.
import { errorText } from "../../core/error_text";
import { entryPath, hasExtension, listLibrary } from "../../core/library_listing";
import { reviewBeforeExport } from "../../dialogs/review_dialog";
import { outputRoot } from "../../engines/comfy/output_url";
import { showPage } from "../../frame/navigation";
import { EDITOR_MODE_EVENT } from "../../frame/page_marks";
import { invoke } from "../../host/bridge";
import { fillChoices, latestOnly, mirrorSlider, whenShown, type Choice } from "../../ui/choices";
import { find, need } from "../../ui/el";

const VIDEO = ["mp4", "mov", "mkv", "webm", "m4v", "avi"];
const FOCUS_EXPORT_MS = 300;

async function videoChoices(): Promise<Choice[]> {
  try {
    const videos = (await listLibrary()).filter((e) => hasExtension(e.name, VIDEO));
    if (videos.length === 0) return [{ label: "No videos in the library", value: "" }];
    return videos.map((e) => ({ label: e.name, value: entryPath(e) }));
  } catch {
    return [{ label: "Open in the app to list files", value: "" }];
  }
}

export function wireDeliverPage(): void {
  const section = find("deliver");
  if (!section) return;
  const source = need<HTMLSelectElement>("dl-src");
  const quality = need<HTMLInputElement>("dl-q");
  const go = need<HTMLButtonElement>("dl-go");
  const message = need("dl-msg");
  const request = latestOnly();

  const fill = async () => {
    const current = request();
    const choices = await videoChoices();
    if (current()) fillChoices(source, choices);
  };

  mirrorSlider(quality, need("dl-qo"));
  need("dl-refresh").addEventListener("click", () => void fill());
  whenShown(section, () => void fill());

  go.addEventListener("click", () => void exportFile());
  async function exportFile(): Promise<void> {
    const chosen = source.value;
    if (!chosen) {
      message.textContent = "Pick a video first.";
      return;
    }
    if (!(await reviewBeforeExport(chosen))) {
      message.textContent = "Export cancelled.";
      return;
    }
    go.disabled = true;
    message.textContent = "Exporting…";
    try {
      const path = await invoke("export_video", {
        path: `${outputRoot()}/${chosen}`,
        codec: need<HTMLSelectElement>("dl-codec").value,
        fps: Number(need<HTMLSelectElement>("dl-fps").value),
        height: Number(need<HTMLSelectElement>("dl-size").value),
        quality: quality.value,
      });
      message.textContent = `Saved ${path}`;
      // The file is written; a file manager that cannot be shown changes nothing about that.
      invoke("reveal", { path }).catch(() => undefined);
    } catch (e) {
      message.textContent = `Export failed: ${errorText(e)}`;
    } finally {
      go.disabled = false;
    }
  }

  need("dl-edit").addEventListener("click", () => {
    showPage("editor");
    window.dispatchEvent(new CustomEvent(EDITOR_MODE_EVENT, { detail: "edit" }));
    setTimeout(() => find("ed-export")?.focus(), FOCUS_EXPORT_MS);
  });
  need("dl-open").addEventListener("click", () => {
    invoke("open_output_folder").catch(() => undefined);
  });

  void fill();
}
