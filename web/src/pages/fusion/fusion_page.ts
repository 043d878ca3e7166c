// The Fusion page: a graph of generation and finishing steps, drawn, edited, stored and run. Built
// once at load; its listeners are wired here and do their work in the handlers.
import { need } from "../../ui/el";
import { FusionState } from "./fusion_state";
import { buildFusionView } from "./fusion_view";
import {
  applyTransform,
  cutWires,
  deleteNode,
  drawNodes,
  graphKey,
  fillSuggestions,
  redrawWires,
  replaceGraph,
  say,
  selectNode,
  toolbarClick,
  type FusionPage,
} from "./fusion_handlers";
import { discardKeptGraph, keptGraph, keptLine, loadGraph, readKeptGraph } from "./graph_store";
import { endDrag, followDrag, startDrag, zoomWheel } from "./graph_drag";
import { WireLayer } from "./wire_layer";

export function wireFusionPage(): void {
  const view = buildFusionView(need("fusion"));
  // The stored graph is read and checked when the page is first shown, so it never holds up the start.
  const state = new FusionState({ nodes: [], wires: [] });
  const page: FusionPage = { view, state, wires: new WireLayer(view.svg, view.world, () => state.zoom) };

  view.toolbar.addEventListener("click", (e) => toolbarClick(page, e));
  view.nodes.addEventListener("click", (e) => {
    const del = e.target instanceof Element ? e.target.closest(".fu-del") : null;
    const id = del?.closest<HTMLElement>(".fu-node")?.dataset.id;
    if (id) deleteNode(page, id);
  });
  view.svg.addEventListener("click", (e) => {
    const index = e.target instanceof SVGElement ? e.target.dataset.wire : undefined;
    if (index !== undefined) cutWires(page, [Number(index)], "");
  });
  const showKept = () => {
    const kept = keptGraph();
    view.kept.hidden = kept === null;
    if (kept) view.keptLine.textContent = keptLine(kept);
  };
  // Opened, the graph set aside is drawn whole, however large: the user asked for it, and Ctrl+Z goes back.
  view.openKept.addEventListener("click", () => {
    if (state.running) return;
    const kept = readKeptGraph();
    state.storable = true;
    if (kept) replaceGraph(page, kept, "Kept graph opened");
    else say(page, "The kept graph can no longer be read");
    showKept();
  });
  view.discardKept.addEventListener("click", () => {
    discardKeptGraph();
    showKept();
    say(page, "Kept graph discarded");
  });
  view.view.addEventListener("pointerdown", (e) => startDrag(page, e));
  view.view.addEventListener("pointermove", (e) => followDrag(page, e));
  view.view.addEventListener("pointerup", (e) => endDrag(page, e, true));
  view.view.addEventListener("pointercancel", (e) => endDrag(page, e, false));
  // Not passive: the wheel zooms the graph instead of scrolling the page.
  view.view.addEventListener("wheel", (e) => zoomWheel(page, e), { passive: false });
  // On the whole page, so that Ctrl+Z also undoes from the tool bar a template or Clear was pressed on.
  view.section.addEventListener("keydown", (e) => graphKey(page, e));
  // A node given the focus (after its neighbour was deleted) is the one Delete removes next.
  view.nodes.addEventListener("focusin", (e) => {
    if (e.target instanceof HTMLElement && e.target.matches(".fu-node")) selectNode(page, e.target.dataset.id ?? "");
  });
  // The graph and the output folder's names come when the page is first shown, not while the studio starts.
  let shownBefore = false;
  new MutationObserver(() => {
    if (!view.section.classList.contains("on")) return;
    if (!shownBefore) {
      const loaded = loadGraph();
      state.graph = loaded.graph;
      state.storable = loaded.storable;
      state.history.reset(JSON.stringify(loaded.graph));
      drawNodes(page);
      showKept();
      if (loaded.notice) say(page, loaded.notice);
      fillSuggestions(page);
    }
    shownBefore = true;
    redrawWires(page);
  }).observe(view.section, { attributes: true, attributeFilter: ["class"] });
  window.addEventListener("resize", () => redrawWires(page));

  applyTransform(page);
}
