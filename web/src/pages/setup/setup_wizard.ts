// The first-run setup inside the start screen: installs the engine runtime, ffmpeg and the ticked
// model files through the program's setup commands, shows their progress, and hands back to
// start-up once the engine is in place.
import { serviceBaseUrl } from "../../account/service_base";
import { UPDATE_MANIFEST_PATH } from "../../account/service_client";
import { errorText } from "../../core/error_text";
import { invoke, listen } from "../../host/bridge";
import { el } from "../../ui/el";
import { formatGb, SETUP_MODELS } from "./setup_models";
import { progressPercent, progressText, type SetupProgress } from "./setup_progress";

interface SetupState {
  data: string;
  runtime: boolean;
  models: string;
}

interface RootCheck {
  found: boolean;
  root: string;
}

let mountCount = 0;
let stopListening: (() => void) | null = null;

function modelRow(entry: (typeof SETUP_MODELS)[number]): HTMLLabelElement {
  const box = el("input", { type: "checkbox", value: entry.id, checked: true });
  const gated = entry.gated ? " · needs token" : "";
  return el("label", { class: "meta su-model" }, [
    box,
    ` ${entry.name} · ${formatGb(entry.bytes)} · ${entry.licence}${gated}`,
  ]);
}

/** Fills the container with the wizard; `done` runs at most once, when start-up can go on. */
export function setupWizard(container: HTMLElement, done: () => void): void {
  const mount = ++mountCount;
  const current = () => mount === mountCount;
  const state = el("p", { id: "su-state", class: "meta" });
  const runtimeButton = el("button", { id: "su-rt", type: "button", class: "btn small" }, ["Download engine"]);
  const models = el("div", { id: "su-models" }, SETUP_MODELS.map(modelRow));
  const token = el("input", {
    id: "su-tok",
    type: "password",
    class: "sel",
    placeholder: "Hugging Face token (only for gated models)",
    "aria-label": "Hugging Face token",
    autocomplete: "off",
  });
  const downloadButton = el("button", { id: "su-dl", type: "button", class: "btn small" }, [
    "Download ffmpeg + selected models",
  ]);
  const bar = el("div", { id: "su-bar", class: "su-bar" });
  const message = el("p", { id: "su-msg", class: "meta", "aria-live": "polite" });
  container.replaceChildren(
    el("div", { class: "setup-wizard" }, [
      el("p", { class: "meta big" }, ["Set up Tolvane on this PC"]),
      state,
      el("div", { class: "splash-actions" }, [runtimeButton]),
      models,
      el("div", { class: "splash-actions" }, [token]),
      el("div", { class: "splash-actions" }, [downloadButton]),
      el("div", { class: "su-track" }, [bar]),
      message,
    ]),
  );

  let runtimeInstalled = false;
  let running = false;
  let handedBack = false;
  const showButtons = () => {
    runtimeButton.disabled = running || runtimeInstalled;
    downloadButton.disabled = running;
  };
  const say = (text: string) => {
    if (current()) message.textContent = text;
  };

  stopListening?.();
  stopListening = listen<SetupProgress>("setup-progress", (p) => {
    bar.style.width = `${progressPercent(p)}%`;
    message.textContent = progressText(p);
  });

  /** Start-up goes on only when its own check now finds the engine, so the two never loop. */
  async function handBack(data: string): Promise<void> {
    if (handedBack) return;
    const root = await invoke<RootCheck>("root_check").catch(() => null);
    if (!current() || handedBack) return;
    if (root?.found) {
      handedBack = true;
      done();
      return;
    }
    say(
      root?.root
        ? `The engine is installed, but no models folder could be made in ${data}.`
        : `The engine is installed in ${data}, but start-up does not find it yet.`,
    );
  }

  async function refresh(): Promise<void> {
    const setup = await invoke<SetupState>("setup_state");
    if (!current()) return;
    state.textContent = setup.runtime
      ? `Engine installed in ${setup.data}`
      : `Engine not installed. Files go to ${setup.data}`;
    runtimeInstalled = setup.runtime;
    showButtons();
    if (setup.runtime) await handBack(setup.data);
  }

  async function action(work: () => Promise<void>): Promise<void> {
    if (running) return;
    running = true;
    showButtons();
    try {
      await work();
    } finally {
      running = false;
      showButtons();
    }
  }

  runtimeButton.addEventListener(
    "click",
    () =>
      void action(async () => {
        say("Starting…");
        try {
          await invoke("setup_runtime", { manifestUrl: serviceBaseUrl() + UPDATE_MANIFEST_PATH });
        } catch (e) {
          say(errorText(e));
          return;
        }
        await refresh().catch((e: unknown) => say(errorText(e)));
      }),
  );

  downloadButton.addEventListener(
    "click",
    () =>
      void action(async () => {
        const typed = token.value.trim();
        try {
          await invoke("setup_ffmpeg");
        } catch (e) {
          say(`ffmpeg: ${errorText(e)}`);
          return;
        }
        const ticked = new Set(
          [...models.querySelectorAll<HTMLInputElement>("input[type=checkbox]")]
            .filter((b) => b.checked)
            .map((b) => b.value),
        );
        for (const entry of SETUP_MODELS) {
          if (!ticked.has(entry.id)) continue;
          try {
            await invoke("setup_model", {
              url: entry.url,
              rel: entry.rel,
              sha256: entry.sha256,
              // The token goes only to the files that need it.
              token: entry.gated && typed ? typed : null,
            });
          } catch (e) {
            say(`${entry.name}: ${errorText(e)}`);
            return;
          }
        }
        say("Models ready.");
      }),
  );

  showButtons();
  void refresh().catch(() => undefined);
}
