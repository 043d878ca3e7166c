// The editor's Export command: review, save dialog, one ffmpeg run through the program, and one
// retry on the CPU encoder when the program says the NVIDIA encoder asked for cannot run. The page
// supplies the controls.
import { pickFiles } from "../core/file_dialog";
import { isolated } from "../core/isolated_name";
import { errorText } from "../core/error_text";
import { APP_TITLE, notifyDesktop } from "../core/notify_desktop";
import { suggestedFileName } from "../core/suggested_file_name";
import { failureKind, HostFailure, invoke, listen } from "../host/bridge";
import { CPU_FALLBACK, type EditorEncoder } from "./export_codecs";
import { buildTimelineExport } from "./export_graph";
import type { EditorProject } from "./project";
import { lastPathPart, shownName } from "../core/path_name";

export interface ExportControls {
  /** The review dialog; true only when the user confirmed (false on Cancel, null on Escape). */
  review(what: string): Promise<boolean | null>;
  /** A status message, shown in red when `error` is set. */
  message(text: string, error: boolean): void;
  /** Shows the progress box at a fraction from 0 to 1, or hides it for null. */
  progress(fraction: number | null): void;
  stopPlayback(): void;
  /** The Export button's state: set at the press, before any dialog opens, and cleared when it is all over. */
  busy(on: boolean): void;
}

export const CPU_FALLBACK_MESSAGE = "NVENC unavailable here, using CPU encoder.";
export const CANCELLED_MESSAGE = "Export cancelled.";

const EXPORT_QUALITY = "19";

/** The program refused the NVIDIA encoder asked for, since it cannot run here; any other failure is no encoder's. */
function hardwareEncoderFailed(e: unknown, encoder: EditorEncoder): boolean {
  return !encoder.cpu && failureKind(e) === "unsupported" && e instanceof HostFailure && e.item === encoder.nvenc;
}

export class TimelineExporter {
  /** From the press to the end: one export at a time, also while its dialogs are open. */
  private pressed = false;
  private running = false;
  private cancelled = false;

  constructor(private readonly controls: ExportControls) {}

  get exporting(): boolean {
    return this.pressed;
  }

  /** Follows "editor-progress" for the life of the page; answers the unsubscribe function. */
  followProgress(): () => void {
    return listen<number>("editor-progress", (p) => {
      if (this.running && typeof p === "number") this.controls.progress(Math.min(1, Math.max(0, p)));
    });
  }

  /** The Cancel button: stops the running ffmpeg; no CPU retry follows. */
  async cancel(): Promise<void> {
    if (!this.running) return;
    this.cancelled = true;
    await invoke("editor_export_cancel").catch(() => undefined);
  }

  /** `current` is read once the review is confirmed, so later edits do not change the run. */
  async export(current: () => EditorProject, encoder: EditorEncoder): Promise<void> {
    if (this.pressed) return;
    this.pressed = true;
    this.controls.busy(true);
    try {
      await this.reviewAndRun(current, encoder);
    } finally {
      this.pressed = false;
      this.controls.busy(false);
    }
  }

  private async reviewAndRun(current: () => EditorProject, encoder: EditorEncoder): Promise<void> {
    if (!(await this.controls.review("this timeline"))) return;
    const project = current();
    let out: string | undefined;
    try {
      const picked = await pickFiles({
        save: true,
        filter: "MP4 video|*.mp4",
        name: suggestedFileName(project.name, ".mp4"),
      });
      out = picked[0];
    } catch (e) {
      this.controls.message(errorText(e), true);
      return;
    }
    if (!out) return;
    if (!out.toLowerCase().endsWith(".mp4")) out += ".mp4";
    this.controls.stopPlayback();
    this.running = true;
    this.cancelled = false;
    this.controls.progress(0);
    let written: string;
    try {
      written = await this.run(project, out, encoder);
    } catch (e) {
      this.finish();
      // The user's own cancel is no failure; anything else is one sentence from the program.
      if (this.cancelled) this.controls.message(CANCELLED_MESSAGE, false);
      else this.controls.message(errorText(e), true);
      return;
    }
    this.finish();
    const exported = `Exported ${isolated(shownName(lastPathPart(written)))}`;
    this.controls.message(exported, false);
    // Said on the desktop too: the window may be hidden, closed while the export ran.
    notifyDesktop(APP_TITLE, exported);
    // The file manager may take seconds to answer; the page does not wait for it.
    void invoke("reveal", { path: written }).catch(() => undefined);
  }

  /** The run is over: the progress box goes and a new export may start, before any message shows. */
  private finish(): void {
    this.running = false;
    this.controls.progress(null);
  }

  private async run(project: EditorProject, out: string, encoder: EditorEncoder): Promise<string> {
    const request = ({ codec, cpu }: EditorEncoder) => ({
      ...buildTimelineExport(project, { out }),
      codec,
      quality: EXPORT_QUALITY,
      cpu,
    });
    try {
      return await invoke("editor_export", request(encoder));
    } catch (e) {
      if (this.cancelled || !hardwareEncoderFailed(e, encoder)) throw e;
      this.controls.message(CPU_FALLBACK_MESSAGE, false);
      this.controls.progress(0);
      return await invoke("editor_export", request(CPU_FALLBACK));
    }
  }
}
