// The first-run setup inside the start screen: installs the engine runtime, ffmpeg and the ticked
// model files through the program's setup commands, shows their progress, and hands back to
// start-up once the engine is in place. The panel is in wizard_view, what a mount knows in
// wizard_state, what its buttons and events do in wizard_handlers.
import { listen } from "../../host/bridge";
import type { SetupProgress } from "./setup_progress";
import {
  installFfmpegAndModels,
  installRuntime,
  refresh,
  showButtons,
  showProgress,
  type Wizard,
} from "./wizard_handlers";
import { WizardState } from "./wizard_state";
import { drawWizard } from "./wizard_view";

let stopListening: (() => void) | null = null;

/** Fills the container with the wizard; `done` runs at most once, when start-up can go on. */
export function setupWizard(container: HTMLElement, done: () => void): void {
  const wizard: Wizard = { view: drawWizard(container), state: new WizardState(), done };
  // One listener for the page, drawing on the newest mount.
  stopListening?.();
  stopListening = listen<SetupProgress>("setup-progress", (p) => showProgress(wizard, p));
  wizard.view.runtimeButton.addEventListener("click", () => void installRuntime(wizard));
  wizard.view.downloadButton.addEventListener("click", () => void installFfmpegAndModels(wizard));
  showButtons(wizard);
  void refresh(wizard).catch(() => undefined);
}
