// The Deliver page: re-encode a library video, hop to the editor's export, open the output folder.
import { isolated } from "../../core/isolated_name";
import { logLine } from "../../core/app_log";
import { chooseEditorLayout } from "../../core/editor_layout";
import { errorText } from "../../core/error_text";
import { entryPath, hasExtension, listLibrary, type LibraryEntry } from "../../core/library_listing";
import { reviewBeforeExport } from "../../dialogs/review_dialog";
import { outputRoot } from "../../engines/comfy/output_url";
import { showPage } from "../../frame/navigation";
import type { ExportCodecRow } from "../../host/command_answers";
import { invoke } from "../../host/bridge";
import { fillChoices, latestOnly, mirrorSlider, whenShown, type Choice } from "../../ui/choices";
import { find, need } from "../../ui/el";
import { shownName } from "../../core/path_name";

const VIDEO = ["mp4", "mov", "mkv", "webm", "m4v", "avi"];
const FOCUS_EXPORT_MS = 300;
// A name that several folders hold is shown with its folder, so the two can be told apart.
function videoLabels(videos: readonly LibraryEntry[]): string[] {
  const count = new Map<string, number>();
  for (const v of videos) count.set(v.name, (count.get(v.name) ?? 0) + 1);
  return videos.map((v) => {
    const name = isolated(shownName(v.name));
    return (count.get(v.name) ?? 0) > 1 ? `${name} (${isolated(shownName(v.subfolder)) || "output folder"})` : name;
  });
}

async function videoChoices(): Promise<Choice[]> {
  try {
    const videos = (await listLibrary()).filter((e) => hasExtension(e.name, VIDEO));
    if (videos.length === 0) return [{ label: "No videos in the library", value: "" }];
    const labels = videoLabels(videos);
    return videos.map((e, i) => ({ label: labels[i] ?? e.name, value: entryPath(e) }));
  } catch {
    return [{ label: "Open in the app to list files", value: "" }];
  }
}

/** "H.264 (NVENC)", or "H.264 (CPU, libx264)" where the program falls back to the CPU encoder. */
function codecLabel(row: ExportCodecRow): string {
  if (row.nvenc === "") return row.label;
  return row.encoder === row.nvenc ? `${row.label} (NVENC)` : `${row.label} (CPU, ${row.encoder})`;
}

// The program answers its codecs and which encoder each runs on this machine; until then the
// choices are the page's first ones, naming no encoder.
async function listCodecs(select: HTMLSelectElement): Promise<void> {
  let rows: ExportCodecRow[];
  try {
    rows = await invoke("export_encoders");
  } catch (e) {
    logLine(`deliver: the export encoders are unknown: ${errorText(e)}`);
    return;
  }
  fillChoices(
    select,
    rows.map((row) => ({ value: row.codec, label: codecLabel(row) })),
    select.value,
  );
}

/** The source list, filled each time the page is shown and on Refresh; the codecs labelled on the first show. */
function wireSourceList(): void {
  const source = need<HTMLSelectElement>("dl-src");
  const request = latestOnly();
  const fill = async () => {
    const current = request();
    const choices = await videoChoices();
    if (current()) fillChoices(source, choices);
  };
  need("dl-refresh").addEventListener("click", () => void fill());
  let labelled = false;
  whenShown(need("deliver"), () => {
    void fill();
    // Asked once, when first needed: finding out starts a short test encode per codec.
    if (!labelled) void listCodecs(need<HTMLSelectElement>("dl-codec"));
    labelled = true;
  });
}

/** Re-encodes the chosen video once the user has reviewed it, then shows the new file in its folder. */
async function exportChosen(go: HTMLButtonElement, message: HTMLElement): Promise<void> {
  const chosen = need<HTMLSelectElement>("dl-src").value;
  if (!chosen) {
    message.textContent = "Pick a video first.";
    return;
  }
  const confirmed = await reviewBeforeExport(chosen);
  if (confirmed === null) return;
  if (!confirmed) {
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
      quality: need<HTMLInputElement>("dl-q").value,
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

function openEditorExport(): void {
  showPage("editor");
  chooseEditorLayout({ mode: "edit" });
  // The editor's button; focusing it is a courtesy, so a missing one is no fault here.
  setTimeout(() => find("ed-export")?.focus(), FOCUS_EXPORT_MS);
}

function openOutputFolder(message: HTMLElement): void {
  message.textContent = "Opening the output folder…";
  invoke("open_output_folder").then(
    () => {
      const root = outputRoot();
      message.textContent = root
        ? `Opened ${root} in the file manager.`
        : "Opened the output folder in the file manager.";
    },
    (e: unknown) => {
      logLine(`deliver: open_output_folder: ${errorText(e)}`);
      message.textContent = `Could not open the output folder: ${errorText(e)}`;
    },
  );
}

export function wireDeliverPage(): void {
  mirrorSlider(need<HTMLInputElement>("dl-q"), need("dl-qo"));
  wireSourceList();
  const go = need<HTMLButtonElement>("dl-go");
  const message = need("dl-msg");
  go.addEventListener("click", () => void exportChosen(go, message));
  need("dl-edit").addEventListener("click", openEditorExport);
  const folderMessage = need("dl-omsg");
  need("dl-open").addEventListener("click", () => openOutputFolder(folderMessage));
}
