// The Fusion page's markup, built once into its section, and the elements the handlers work on.
import { el } from "../../ui/el";
import { NODE_TYPES } from "./node_types";

const HINT =
  "Drag from an output dot to an input dot to connect. Click a wire to cut it. Wheel zooms, drag the background to pan, Delete removes the selected node, Ctrl+Z undoes.";

export interface FusionView {
  section: HTMLElement;
  toolbar: HTMLElement;
  view: HTMLElement;
  world: HTMLElement;
  svg: SVGSVGElement;
  nodes: HTMLElement;
  status: HTMLElement;
  /** The line about a graph set aside as too large, with its Open and Discard buttons; hidden while none is. */
  kept: HTMLElement;
  keptLine: HTMLElement;
  openKept: HTMLButtonElement;
  discardKept: HTMLButtonElement;
  run: HTMLButtonElement;
  clear: HTMLButtonElement;
  suggestions: HTMLDataListElement;
}

export function buildFusionView(section: HTMLElement): FusionView {
  const add = NODE_TYPES.map((t) => el("button", { type: "button", "data-add": t.type }, [t.title]));
  const status = el("p", { id: "fu-status", class: "status-line fu-status", role: "status", "aria-live": "polite" }, [
    "Ready",
  ]);
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.id = "fu-wires";
  svg.setAttribute("class", "fu-wires");
  svg.setAttribute("width", "6000");
  svg.setAttribute("height", "4000");
  const nodes = el("div", { id: "fu-nodes", class: "fu-nodes" });
  const world = el("div", { class: "fu-world" });
  world.append(svg, nodes);
  const view = el("div", { id: "fu-view", class: "fu-view", tabindex: 0, "aria-label": "Node graph" }, [world]);
  const run = el("button", { id: "fu-run", type: "button", class: "primary" }, ["Run graph"]);
  const clear = el("button", { id: "fu-clear", type: "button" }, ["Clear"]);
  const suggestions = el("datalist", { id: "fu-lib" });
  const keptLine = el("span", { class: "fu-kept-line" });
  const openKept = el("button", { id: "fu-open-kept", type: "button" }, ["Open it"]);
  const discardKept = el("button", { id: "fu-discard-kept", type: "button" }, ["Discard it"]);
  const kept = el("p", { id: "fu-kept", class: "fu-kept", hidden: true }, [keptLine, openKept, discardKept]);
  const toolbar = el("div", { class: "fu-toolbar" }, [
    el("span", { class: "fu-add-label" }, ["Add"]),
    ...add,
    el("span", { class: "spacer" }),
    el("button", { type: "button", "data-template": "image" }, ["Template: image"]),
    el("button", { type: "button", "data-template": "video" }, ["Template: video"]),
    clear,
    run,
  ]);
  section.replaceChildren(
    el("div", { class: "page-head" }, [
      el("p", { class: "page-eyebrow" }, ["Node graph"]),
      el("h1", { class: "page-title" }, ["Fusion"]),
      el("p", { class: "page-sub" }, ["Chain generation and finishing steps, then run them on the Zorv Engine."]),
    ]),
    toolbar,
    kept,
    view,
    el("p", { class: "fu-hint" }, [HINT]),
    status,
    suggestions,
  );
  return {
    section,
    toolbar,
    view,
    world,
    svg,
    nodes,
    status,
    kept,
    keptLine,
    openKept,
    discardKept,
    run,
    clear,
    suggestions,
  };
}

export function nodeElement(view: FusionView, id: string): HTMLElement | null {
  return view.nodes.querySelector<HTMLElement>(`.fu-node[data-id="${CSS.escape(id)}"]`);
}
