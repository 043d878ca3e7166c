// The wizard's panel: its elements, made once per mount; the handlers only change what they show.
import { el } from "../../ui/el";
import { formatSize, SETUP_MODELS, type SetupModelEntry } from "./setup_models";

export interface WizardView {
  state: HTMLElement;
  runtimeButton: HTMLButtonElement;
  models: HTMLElement;
  token: HTMLInputElement;
  downloadButton: HTMLButtonElement;
  bar: HTMLElement;
  message: HTMLElement;
}

function modelRow(entry: SetupModelEntry): HTMLLabelElement {
  const box = el("input", { type: "checkbox", value: entry.id, checked: true });
  const gated = entry.gated ? " · needs token" : "";
  return el("label", { class: "meta su-model" }, [
    box,
    ` ${entry.name} · ${formatSize(entry.bytes)} · ${entry.licence}${gated}`,
  ]);
}

/** Fills the container with the panel, top to bottom. */
export function drawWizard(container: HTMLElement): WizardView {
  const view: WizardView = {
    state: el("p", { id: "su-state", class: "meta" }),
    runtimeButton: el("button", { id: "su-rt", type: "button", class: "btn small" }, ["Download engine"]),
    models: el("div", { id: "su-models" }, SETUP_MODELS.map(modelRow)),
    token: el("input", {
      id: "su-tok",
      type: "password",
      class: "sel",
      placeholder: "Hugging Face token (only for gated models)",
      "aria-label": "Hugging Face token",
      autocomplete: "off",
    }),
    downloadButton: el("button", { id: "su-dl", type: "button", class: "btn small" }, [
      "Download ffmpeg + selected models",
    ]),
    bar: el("div", { id: "su-bar", class: "su-bar" }),
    message: el("p", { id: "su-msg", class: "meta", "aria-live": "polite" }),
  };
  container.replaceChildren(
    el("div", { class: "setup-wizard" }, [
      el("p", { class: "meta big" }, ["Set up Tolvane on this PC"]),
      view.state,
      el("div", { class: "splash-actions" }, [view.runtimeButton]),
      view.models,
      el("div", { class: "splash-actions" }, [view.token]),
      el("div", { class: "splash-actions" }, [view.downloadButton]),
      el("div", { class: "su-track" }, [view.bar]),
      view.message,
    ]),
  );
  return view;
}

/** The ids of the ticked model rows. */
export function tickedModels(view: WizardView): Set<string> {
  return new Set(
    [...view.models.querySelectorAll<HTMLInputElement>("input[type=checkbox]")]
      .filter((b) => b.checked)
      .map((b) => b.value),
  );
}
