// What the frame and start-up call on pages that register themselves once they are built.
// Each hook does nothing until its page registers it, so the frame never depends on a page.
import type { SystemStats } from "./engine_stats";

export interface PageHooks {
  /** Reloads the Library listing. */
  refreshLibrary(): Promise<void>;
  /** Redraws what the Settings page shows live: the engine log and the models panel. */
  settingsShown(): Promise<void>;
  /** Fills the Settings summary, with the ComfyUI engine's statistics when there are any. */
  refreshSettings(stats: SystemStats | undefined): Promise<void>;
  /** Starts the Editor's drawing, which ends by itself once the page is hidden. */
  editorShown(): void;
  /** Stops the live preview when it runs. */
  stopLivePreview(): void;
  /** Whether the live preview runs. */
  livePreviewRuns(): boolean;
  /** Queues the Generate page's job, as its Generate button does. */
  generateNow(): void;
  /** Shows the output folder, as Generate's button does, saying there what went wrong. */
  openOutputFolder(): void;
  /** Fills the Storyboard page's preset and format lists and draws its shots, which stay. */
  initStoryboard(): Promise<void>;
  /** Fills the Live preview page's preset list. */
  initLivePresets(): Promise<void>;
  /** Fills the pages' preset, format, look and project lists and the preset cards once the list is built. */
  fillPresetLists(): Promise<void>;
  /** Mounts the first-run setup into `host`; calls `done` once it has finished. */
  mountSetup(host: HTMLElement, done: () => void): void;
}

const idle = async (): Promise<void> => undefined;

export const pageHooks: PageHooks = {
  refreshLibrary: idle,
  settingsShown: idle,
  refreshSettings: idle,
  editorShown: () => undefined,
  stopLivePreview: () => undefined,
  livePreviewRuns: () => false,
  generateNow: () => undefined,
  openOutputFolder: () => undefined,
  initStoryboard: idle,
  initLivePresets: idle,
  fillPresetLists: idle,
  mountSetup: () => undefined,
};

export function registerPageHooks(hooks: Partial<PageHooks>): void {
  Object.assign(pageHooks, hooks);
}
