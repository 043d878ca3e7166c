// The pre-flight panel above the Generate button: the estimate of a standalone-engine render, redrawn
// whenever one of its lists changes and after every read of the engine's health.
import { readNativeHealth, type NativeHealth } from "../../engines/native/health";
import { providerRow } from "../../jobs/providers";
import { el, need } from "../../ui/el";
import { onShownPage } from "../../ui/shown_page";
import { DEFAULT_PREFLIGHT_MODEL, preflightEstimate } from "./preflight_estimate";

const HEALTH_PERIOD_MS = 8000;

type Lists = Record<"source" | "model" | "quality" | "length", HTMLSelectElement>;

let health: NativeHealth | undefined;

function draw(panel: HTMLElement, lists: Lists): void {
  panel.hidden = providerRow(lists.source.value).engine !== "standalone";
  if (panel.hidden) return;
  const { model } = lists;
  const choice = model.options[model.selectedIndex];
  const lines = preflightEstimate(
    {
      model: model.value || DEFAULT_PREFLIGHT_MODEL,
      quality: lists.quality.value || "best",
      frames: lists.length.value,
      optionText: choice?.textContent ?? DEFAULT_PREFLIGHT_MODEL,
    },
    health,
  );
  const time: (Node | string)[] = ["Time ", el("b", {}, [lines.time])];
  if (lines.load) time.push(" ", lines.load);
  const rows = [
    el("p", {}, [el("b", {}, [lines.name]), " ", lines.work]),
    el("p", {}, time),
    el("p", {}, [`Memory ${lines.memory}`]),
  ];
  if (lines.note) rows.push(el("p", { class: "note" }, [lines.note]));
  if (lines.warning) rows.push(el("p", { class: "preflight-warn" }, [lines.warning]));
  if (lines.engine) rows.push(el("p", { class: "note" }, [lines.engine]));
  need("preflight-body").replaceChildren(...rows);
}

/** Whether the user can see the panel: the studio and the Generate page shown, a standalone source chosen. */
function panelShown(panel: HTMLElement): boolean {
  return !panel.hidden && !need("app").hidden && onShownPage(panel);
}

/** One read at a time, the next one timed from the answer, none while the panel cannot be seen. */
function pollHealth(panel: HTMLElement, lists: Lists): void {
  const next = () => setTimeout(() => pollHealth(panel, lists), HEALTH_PERIOD_MS);
  if (!panelShown(panel)) {
    next();
    return;
  }
  void readNativeHealth().then((answer) => {
    health = answer;
    draw(panel, lists);
    next();
  });
}

export function wirePreflight(): void {
  const actions = need("generate").closest(".render-actions");
  if (!actions) return;
  const panel = el("section", { id: "preflight", class: "studio-panel preflight", "aria-live": "polite" }, [
    el("h2", { class: "preflight-title" }, ["Pre-flight"]),
    el("div", { id: "preflight-body", class: "panel-body" }),
  ]);
  actions.before(panel);
  const lists: Lists = {
    source: need("generation-source"),
    model: need("native-model"),
    quality: need("native-quality"),
    length: need("native-length"),
  };
  for (const list of Object.values(lists)) list.addEventListener("change", () => draw(panel, lists));
  draw(panel, lists);
  pollHealth(panel, lists);
}
