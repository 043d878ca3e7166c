// The Fusion page: a graph of generation and finishing steps, drawn, edited, stored and run.
import { entryPath, listLibrary } from "../../core/library_listing";
import { announceOutput } from "../../core/output_event";
import { outputUrl } from "../../engines/comfy/output_url";
import { el, need } from "../../ui/el";
import {
  connect,
  makeNode,
  refuseWire,
  removeNode,
  template,
  type FusionGraph,
  type FusionNode,
  type TemplateName,
} from "./graph_model";
import { loadGraph, saveGraph } from "./graph_store";
import { NODE_TYPES } from "./node_types";
import { placeNode, type Box } from "./node_placement";
import { nodeView, releasePreview, showNodeState, showPreview } from "./node_view";
import { runFusionGraph, type NodeRunState } from "./run_graph";
import { WireLayer, type Point } from "./wire_layer";

const HINT =
  "Drag from an output dot to an input dot to connect. Click a wire to cut it. Wheel zooms, drag the background to pan, Delete removes the selected node.";
const SUGGESTIONS = 400;
const ZOOM_STEP = 1.1;
const ZOOM_MIN = 0.35;
const ZOOM_MAX = 1.6;

type Drag =
  | { kind: "move"; node: FusionNode; view: HTMLElement; start: Point; from: Point }
  | { kind: "connect"; node: string; from: Point }
  | { kind: "pan"; start: Point; from: Point };

function buildMarkup(section: HTMLElement) {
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
  section.replaceChildren(
    el("div", { class: "page-head" }, [
      el("p", { class: "page-eyebrow" }, ["Node graph"]),
      el("h1", { class: "page-title" }, ["Fusion"]),
      el("p", { class: "page-sub" }, ["Chain generation and finishing steps, then run them on the Zorv Engine."]),
    ]),
    el("div", { class: "fu-toolbar" }, [
      el("span", { class: "fu-add-label" }, ["Add"]),
      ...add,
      el("span", { class: "spacer" }),
      el("button", { type: "button", "data-template": "image" }, ["Template: image"]),
      el("button", { type: "button", "data-template": "video" }, ["Template: video"]),
      clear,
      run,
    ]),
    view,
    el("p", { class: "fu-hint" }, [HINT]),
    status,
    suggestions,
  );
  return { view, world, svg, nodes, status, run, clear, suggestions };
}

export function wireFusionPage(): void {
  const section = need("fusion");
  const ui = buildMarkup(section);
  const loaded = loadGraph();
  let graph: FusionGraph = loaded.graph;
  let zoom = 1;
  let pan: Point = { x: 40, y: 30 };
  let selected = "";
  let running = false;
  let drag: Drag | null = null;
  const states = new Map<string, { state: NodeRunState; note: string }>();
  const wires = new WireLayer(ui.svg, ui.world, () => zoom);

  const say = (text: string) => (ui.status.textContent = text);
  if (loaded.problems.length > 0) say(`Stored graph repaired: ${loaded.problems.join("; ")}`);
  const save = () => saveGraph(graph);
  const nodeEl = (id: string) => ui.nodes.querySelector<HTMLElement>(`.fu-node[data-id="${CSS.escape(id)}"]`);
  const redrawWires = () => wires.draw(graph.wires);
  const applyView = () => {
    ui.world.style.transform = `translate(${pan.x}px, ${pan.y}px) scale(${zoom})`;
  };

  const onParam = (node: FusionNode, id: string, value: string | number) => {
    node.params[id] = value;
    save();
  };

  function renderNodes(): void {
    for (const view of ui.nodes.querySelectorAll<HTMLElement>(".fu-node")) releasePreview(view);
    ui.nodes.replaceChildren(
      ...graph.nodes.map((n) => {
        const view = nodeView(n, onParam);
        const s = states.get(n.id);
        showNodeState(view, s?.state ?? "idle", s?.note ?? "");
        view.classList.toggle("selected", n.id === selected);
        return view;
      }),
    );
    redrawWires();
  }

  const select = (id: string) => {
    selected = id;
    for (const view of ui.nodes.querySelectorAll<HTMLElement>(".fu-node"))
      view.classList.toggle("selected", view.dataset.id === id);
  };

  const deleteNode = (id: string) => {
    removeNode(graph, id);
    if (selected === id) selected = "";
    save();
    renderNodes();
  };

  /** Moves a node just drawn beside `last`, clear of the others and inside the visible graph. */
  const placeAdded = (node: FusionNode, last: FusionNode | undefined) => {
    const box = (n: FusionNode): Box | undefined => {
      const view = nodeEl(n.id);
      return view ? { x: n.x, y: n.y, width: view.offsetWidth, height: view.offsetHeight } : undefined;
    };
    const drawn = nodeEl(node.id);
    if (!drawn) return;
    const taken = graph.nodes.flatMap((n) => (n === node ? [] : (box(n) ?? [])));
    const rect = ui.view.getBoundingClientRect();
    const visible = { x: -pan.x / zoom, y: -pan.y / zoom, width: rect.width / zoom, height: rect.height / zoom };
    const size = { width: drawn.offsetWidth, height: drawn.offsetHeight };
    const spot = placeNode(size, last && box(last), taken, visible);
    node.x = spot.x;
    node.y = spot.y;
    drawn.style.left = `${spot.x}px`;
    drawn.style.top = `${spot.y}px`;
    redrawWires();
  };

  const replaceGraph = (next: FusionGraph, message: string) => {
    if (running) return;
    graph = next;
    states.clear();
    save();
    renderNodes();
    say(message);
  };

  section.querySelector(".fu-toolbar")!.addEventListener("click", (e) => {
    const button = e.target instanceof Element ? e.target.closest<HTMLButtonElement>("button") : null;
    if (!button) return;
    const type = button.dataset.add;
    if (type) {
      const last = graph.nodes.at(-1);
      const node = makeNode(type, 0, 0);
      graph.nodes.push(node);
      selected = node.id;
      renderNodes();
      placeAdded(node, last);
      save();
      say(`Added ${NODE_TYPES.find((t) => t.type === type)?.title ?? type}`);
    } else if (button.dataset.template) {
      replaceGraph(template(button.dataset.template as TemplateName), "Template loaded");
    } else if (button === ui.clear) {
      replaceGraph({ nodes: [], wires: [] }, "Cleared");
    } else if (button === ui.run) {
      void runGraph();
    }
  });

  async function runGraph(): Promise<void> {
    if (running) return;
    if (!graph.nodes.some((n) => n.type === "output")) {
      say("Add an Output node and connect it first");
      return;
    }
    running = true;
    states.clear();
    for (const n of graph.nodes) {
      const view = nodeEl(n.id);
      if (view) showNodeState(view, "idle", "");
    }
    ui.run.textContent = "Running…";
    ui.run.disabled = true;
    say("Running…");
    const started = Date.now();
    try {
      await runFusionGraph(
        graph,
        (id, state, note) => {
          states.set(id, { state, note });
          const view = nodeEl(id);
          if (view) showNodeState(view, state, note);
        },
        (id, value, path) => {
          const view = nodeEl(id);
          const url = outputUrl({ filename: value.name, subfolder: "", type: "output" });
          if (view) showPreview(view, url, value.name, value.video);
          announceOutput(path);
        },
      );
      const errors = [...states.values()].filter((s) => s.state === "error").length;
      if (errors > 0) say(`Finished with ${errors} ${errors === 1 ? "error" : "errors"}: see the red nodes`);
      else say(`Done in ${Math.round((Date.now() - started) / 1000)} s`);
    } finally {
      running = false;
      ui.run.textContent = "Run graph";
      ui.run.disabled = false;
    }
  }

  ui.nodes.addEventListener("click", (e) => {
    const del = e.target instanceof Element ? e.target.closest(".fu-del") : null;
    const id = del?.closest<HTMLElement>(".fu-node")?.dataset.id;
    if (id) deleteNode(id);
  });

  ui.svg.addEventListener("click", (e) => {
    const index = e.target instanceof SVGElement ? e.target.dataset.wire : undefined;
    if (index === undefined) return;
    graph.wires.splice(Number(index), 1);
    save();
    redrawWires();
    say("Wire removed");
  });

  const viewPoint = (e: PointerEvent | WheelEvent): Point => {
    const r = ui.view.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  };
  const pointerWorld = (e: PointerEvent): Point =>
    wires.toWorld({ left: e.clientX, top: e.clientY, width: 0, height: 0 });

  ui.view.addEventListener("pointerdown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const target = e.target;
    if (target.closest(".fu-band")) return;
    const out = target.closest<HTMLElement>(".fu-dot.out");
    const nodeElement = target.closest<HTMLElement>(".fu-node");
    if (out) {
      const from = wires.portPoint(out.dataset.node ?? "", "out", "out");
      if (!from) return;
      drag = { kind: "connect", node: out.dataset.node ?? "", from };
    } else if (nodeElement) {
      if (!target.closest(".fu-head") || target.closest(".fu-del")) return;
      const node = graph.nodes.find((n) => n.id === nodeElement.dataset.id);
      if (!node) return;
      select(node.id);
      drag = {
        kind: "move",
        node,
        view: nodeElement,
        start: { x: node.x, y: node.y },
        from: { x: e.clientX, y: e.clientY },
      };
    } else {
      select("");
      drag = { kind: "pan", start: { ...pan }, from: { x: e.clientX, y: e.clientY } };
    }
    ui.view.setPointerCapture(e.pointerId);
    e.preventDefault();
    ui.view.focus({ preventScroll: true });
  });

  ui.view.addEventListener("pointermove", (e) => {
    if (!drag) return;
    if (drag.kind === "move") {
      drag.node.x = Math.round(drag.start.x + (e.clientX - drag.from.x) / zoom);
      drag.node.y = Math.round(drag.start.y + (e.clientY - drag.from.y) / zoom);
      drag.view.style.left = `${drag.node.x}px`;
      drag.view.style.top = `${drag.node.y}px`;
      redrawWires();
    } else if (drag.kind === "pan") {
      pan = { x: drag.start.x + e.clientX - drag.from.x, y: drag.start.y + e.clientY - drag.from.y };
      applyView();
    } else {
      wires.showTemp(drag.from, pointerWorld(e));
    }
  });

  const endDrag = (e: PointerEvent, release: boolean) => {
    const ended = drag;
    drag = null;
    if (ui.view.hasPointerCapture(e.pointerId)) ui.view.releasePointerCapture(e.pointerId);
    if (!ended) return;
    if (ended.kind === "move") save();
    if (ended.kind !== "connect") return;
    wires.hideTemp();
    const under = release ? document.elementFromPoint(e.clientX, e.clientY) : null;
    const input = under?.closest<HTMLElement>(".fu-dot.in");
    if (!input) {
      redrawWires();
      return;
    }
    const proposal = {
      from: ended.node,
      fromPort: "out",
      to: input.dataset.node ?? "",
      toPort: input.dataset.port ?? "",
    };
    const refusal = refuseWire(graph, proposal);
    if (refusal) {
      say(refusal);
      redrawWires();
      return;
    }
    connect(graph, proposal);
    save();
    redrawWires();
    say("Connected");
  };
  ui.view.addEventListener("pointerup", (e) => endDrag(e, true));
  ui.view.addEventListener("pointercancel", (e) => endDrag(e, false));

  // Not passive: the wheel zooms the graph instead of scrolling the page.
  ui.view.addEventListener(
    "wheel",
    (e) => {
      e.preventDefault();
      const next = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, e.deltaY < 0 ? zoom * ZOOM_STEP : zoom / ZOOM_STEP));
      const p = viewPoint(e);
      pan = { x: p.x - ((p.x - pan.x) * next) / zoom, y: p.y - ((p.y - pan.y) * next) / zoom };
      zoom = next;
      applyView();
      redrawWires();
    },
    { passive: false },
  );

  ui.view.addEventListener("keydown", (e) => {
    if (e.key !== "Delete" && e.key !== "Backspace") return;
    if (e.target instanceof Element && e.target.closest("input, textarea, select")) return;
    if (!selected) return;
    e.preventDefault();
    deleteNode(selected);
  });

  const shown = () => section.classList.contains("on");
  new MutationObserver(() => {
    if (shown()) redrawWires();
  }).observe(section, { attributes: true, attributeFilter: ["class"] });
  window.addEventListener("resize", () => {
    if (shown()) redrawWires();
  });

  applyView();
  renderNodes();
  listLibrary().then(
    (entries) => {
      ui.suggestions.replaceChildren(
        ...entries.slice(0, SUGGESTIONS).map((entry) => el("option", { value: entryPath(entry) })),
      );
    },
    () => undefined,
  );
}
