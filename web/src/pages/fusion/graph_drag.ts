// The pointer in the graph view: moving a node by its head, drawing a wire from an output dot,
// panning the background, and zooming with the wheel.
import { zoomAbout } from "./fusion_model";
import { applyTransform, proposeWire, redrawWires, storeGraph, selectNode, type FusionPage } from "./fusion_handlers";
import { nodeName } from "./node_names";

export function startDrag(page: FusionPage, e: PointerEvent): void {
  if (e.button !== 0 || !(e.target instanceof Element)) return;
  const { view, state, wires } = page;
  const target = e.target;
  if (target.closest(".fu-band")) return;
  const out = target.closest<HTMLElement>(".fu-dot.out");
  const nodeElement = target.closest<HTMLElement>(".fu-node");
  if (out) {
    const from = wires.portPoint(out.dataset.node ?? "", "out", "out");
    if (!from) return;
    state.drag = { kind: "connect", node: out.dataset.node ?? "", from };
  } else if (nodeElement) {
    if (!target.closest(".fu-head") || target.closest(".fu-del")) return;
    const node = state.graph.nodes.find((n) => n.id === nodeElement.dataset.id);
    if (!node) return;
    selectNode(page, node.id);
    state.drag = {
      kind: "move",
      node,
      view: nodeElement,
      start: { x: node.x, y: node.y },
      from: { x: e.clientX, y: e.clientY },
    };
  } else {
    selectNode(page, "");
    state.drag = { kind: "pan", start: { ...state.pan }, from: { x: e.clientX, y: e.clientY } };
  }
  view.view.setPointerCapture(e.pointerId);
  e.preventDefault();
  view.view.focus({ preventScroll: true });
}

export function followDrag(page: FusionPage, e: PointerEvent): void {
  const { state, wires } = page;
  const drag = state.drag;
  if (!drag) return;
  if (drag.kind === "move") {
    drag.node.x = Math.round(drag.start.x + (e.clientX - drag.from.x) / state.zoom);
    drag.node.y = Math.round(drag.start.y + (e.clientY - drag.from.y) / state.zoom);
    drag.view.style.left = `${drag.node.x}px`;
    drag.view.style.top = `${drag.node.y}px`;
    wires.follow(drag.node);
  } else if (drag.kind === "pan") {
    state.pan = { x: drag.start.x + e.clientX - drag.from.x, y: drag.start.y + e.clientY - drag.from.y };
    applyTransform(page);
  } else {
    wires.showTemp(drag.from, wires.toWorld({ left: e.clientX, top: e.clientY, width: 0, height: 0 }));
  }
}

/** A moved node is stored; a wire dropped on an input dot is proposed; anywhere else nothing is made. */
export function endDrag(page: FusionPage, e: PointerEvent, release: boolean): void {
  const { view, state, wires } = page;
  const ended = state.drag;
  state.drag = null;
  if (view.view.hasPointerCapture(e.pointerId)) view.view.releasePointerCapture(e.pointerId);
  if (!ended) return;
  if (ended.kind === "move") storeGraph(page, `Moved ${nodeName(ended.node)}`);
  if (ended.kind !== "connect") return;
  wires.hideTemp();
  const under = release ? document.elementFromPoint(e.clientX, e.clientY) : null;
  const input = under?.closest<HTMLElement>(".fu-dot.in");
  if (!input) {
    redrawWires(page);
    return;
  }
  proposeWire(page, {
    from: ended.node,
    fromPort: "out",
    to: input.dataset.node ?? "",
    toPort: input.dataset.port ?? "",
  });
}

export function zoomWheel(page: FusionPage, e: WheelEvent): void {
  e.preventDefault();
  const r = page.view.view.getBoundingClientRect();
  const next = zoomAbout(page.state.zoom, page.state.pan, { x: e.clientX - r.left, y: e.clientY - r.top }, e.deltaY);
  page.state.zoom = next.zoom;
  page.state.pan = next.pan;
  // The wires are drawn in the graph's own units, so zooming is the view's transform alone.
  applyTransform(page);
}
