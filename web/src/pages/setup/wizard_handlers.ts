// What the wizard's buttons and the "setup-progress" events do: the setup commands run one at a
// time, their progress and failures shown on the mount they belong to.
import { serviceBaseUrl } from "../../account/service_base";
import { UPDATE_MANIFEST_PATH } from "../../account/service_client";
import { errorText } from "../../core/error_text";
import { invoke } from "../../host/bridge";
import { SETUP_MODELS } from "./setup_models";
import { progressPercent, progressText, type SetupProgress } from "./setup_progress";
import { tickedModels, type WizardView } from "./wizard_view";
import type { WizardState } from "./wizard_state";

export interface Wizard {
  view: WizardView;
  state: WizardState;
  /** Runs at most once, when start-up can go on. */
  done: () => void;
}

export function showButtons({ view, state }: Wizard): void {
  view.runtimeButton.disabled = state.running || state.runtimeInstalled;
  view.downloadButton.disabled = state.running;
}

function say({ view, state }: Wizard, text: string, barPercent?: number): void {
  if (!state.current) return;
  view.message.textContent = text;
  if (barPercent !== undefined) view.bar.style.width = `${barPercent}%`;
}

export function showProgress({ view }: Wizard, p: SetupProgress): void {
  view.bar.style.width = `${progressPercent(p)}%`;
  view.message.textContent = progressText(p);
}

/** Start-up goes on only when its own check now finds the engine, so the two never loop. */
async function handBack(wizard: Wizard, data: string): Promise<void> {
  const { state } = wizard;
  if (state.handedBack) return;
  const root = await invoke("root_check").catch(() => null);
  if (!state.current || state.handedBack) return;
  if (root?.found) {
    state.handedBack = true;
    wizard.done();
    return;
  }
  say(
    wizard,
    root?.root
      ? `The engine is installed, but no models folder could be made in ${data}.`
      : `The engine is installed in ${data}, but start-up does not find it yet.`,
  );
}

export async function refresh(wizard: Wizard): Promise<void> {
  const { view, state } = wizard;
  const setup = await invoke("setup_state");
  if (!state.current) return;
  view.state.textContent = setup.runtime
    ? `Engine installed in ${setup.data}`
    : `Engine not installed. Files go to ${setup.data}`;
  state.runtimeInstalled = setup.runtime;
  if (setup.interrupted && !state.running && view.message.textContent === "")
    view.message.textContent = "The last download was interrupted; it starts again from the beginning.";
  showButtons(wizard);
  if (setup.runtime) await handBack(wizard, setup.data);
}

/** One action at a time, its bar starting empty; a failure empties it again beside its message. */
async function action(wizard: Wizard, work: (fail: (text: string) => void) => Promise<void>): Promise<void> {
  const { state } = wizard;
  if (state.running) return;
  state.running = true;
  showButtons(wizard);
  say(wizard, "", 0);
  try {
    await work((text) => say(wizard, text, 0));
  } finally {
    state.running = false;
    showButtons(wizard);
  }
}

export const installRuntime = (wizard: Wizard) =>
  action(wizard, async (fail) => {
    say(wizard, "Starting…");
    try {
      await invoke("setup_runtime", { manifestUrl: serviceBaseUrl() + UPDATE_MANIFEST_PATH });
    } catch (e) {
      fail(errorText(e));
      return;
    }
    await refresh(wizard).catch((e: unknown) => fail(errorText(e)));
  });

export const installFfmpegAndModels = (wizard: Wizard) =>
  action(wizard, async (fail) => {
    const token = wizard.view.token.value.trim() || null;
    try {
      await invoke("setup_ffmpeg");
    } catch (e) {
      fail(`ffmpeg: ${errorText(e)}`);
      return;
    }
    const ticked = tickedModels(wizard.view);
    for (const entry of SETUP_MODELS) {
      if (!ticked.has(entry.id)) continue;
      try {
        await invoke("setup_model", {
          url: entry.url,
          rel: entry.rel,
          sha256: entry.sha256,
          bytes: entry.bytes,
          // Every row gets it: a host may gate a file that the list does not mark.
          token,
        });
      } catch (e) {
        fail(`${entry.name}: ${errorText(e)}`);
        return;
      }
    }
    say(wizard, "Models ready.");
  });
