// The Fusion page: a graph of generation and finishing steps, drawn, edited, stored and run. Built
// once at load; its listeners are wired here and do their work in the handlers.
import { need } from "../../ui/el";
import { FusionState } from "./fusion_state";
import { buildFusionView } from "./fusion_view";
import {
  applyTransform,
  cutWire,
  deleteNode,
  drawNodes,
  graphKey,
  fillSuggestions,
  redrawWires,
  say,
  selectNode,
  toolbarClick,
  type FusionPage,
} from "./fusion_handlers";
import { loadGraph } from "./graph_store";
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
    if (index !== undefined) cutWire(page, Number(index));
  });
  view.view.addEventListener("pointerdown", (e) => startDrag(page, e));
  view.view.addEventListener("pointermove", (e) => followDrag(page, e));
  view.view.addEventListener("pointerup", (e) => endDrag(page, e, true));
  view.view.addEventListener("pointercancel", (e) => endDrag(page, e, false));
  // Not passive: the wheel zooms the graph instead of scrolling the page.
  view.view.addEventListener("wheel", (e) => zoomWheel(page, e), { passive: false });
  view.view.addEventListener("keydown", (e) => graphKey(page, e));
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
      drawNodes(page);
      if (loaded.notice) say(page, loaded.notice);
      fillSuggestions(page);
    }
    shownBefore = true;
    redrawWires(page);
  }).observe(view.section, { attributes: true, attributeFilter: ["class"] });
  window.addEventListener("resize", () => redrawWires(page));

  applyTransform(page);
}
