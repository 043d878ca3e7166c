// What the Fusion page's controls do: add, delete and wire nodes, replace the graph, undo, and run it.
// Every edit stores the graph and is kept for Ctrl+Z.
import { entryPath, listLibrary } from "../../core/library_listing";
import { announceOutput } from "../../core/output_event";
import { outputUrl } from "../../engines/comfy/output_url";
import { el } from "../../ui/el";
import { runSummary, visibleWorld } from "./fusion_model";
import type { FusionState } from "./fusion_state";
import { nodeElement, type FusionView } from "./fusion_view";
import {
  connect,
  makeNode,
  nextNumber,
  refuseWire,
  removeNode,
  template,
  type FusionGraph,
  type FusionNode,
  type FusionWire,
  type ParamValue,
  type TemplateName,
} from "./graph_model";
import { addRefusal, saveGraph } from "./graph_store";
import { placeNode, type Box } from "./node_placement";
import { nodeName } from "./node_names";
import { nodeView, releasePreview, showNodeState, showPreview } from "./node_view";
import { runFusionGraph } from "./run_graph";
import type { WireLayer } from "./wire_layer";

const SUGGESTIONS = 400;

export interface FusionPage {
  view: FusionView;
  state: FusionState;
  wires: WireLayer;
}

export const say = (page: FusionPage, text: string) => (page.view.status.textContent = text);
/** Stores the graph after an edit called `what`; edits with the same `key` in a row are undone as one. */
export function storeGraph({ state }: FusionPage, what: string, key = ""): void {
  const text = JSON.stringify(state.graph);
  if (state.storable) saveGraph(text);
  state.history.record(text, what, key);
}
// Wires are placed from the ports' on-screen boxes, which a hidden page has not got; showing it redraws them.
export const redrawWires = (page: FusionPage) => {
  if (page.view.section.classList.contains("on")) page.wires.draw(page.state.graph.wires, page.state.graph.nodes);
};

export function applyTransform({ view, state }: FusionPage): void {
  view.world.style.transform = `translate(${state.pan.x}px, ${state.pan.y}px) scale(${state.zoom})`;
}

const storeParam = (page: FusionPage) => (node: FusionNode, id: string, value: ParamValue) => {
  node.params[id] = value;
  storeGraph(page, `Changed ${nodeName(node)}`, `${node.id}/${id}`);
};

/** Rebuilds every node from the graph and the run states; Output previews start empty again. */
export function drawNodes(page: FusionPage): void {
  const { view, state } = page;
  for (const node of view.nodes.querySelectorAll<HTMLElement>(".fu-node")) releasePreview(node);
  const onParam = storeParam(page);
  state.wiringFrom = "";
  view.nodes.replaceChildren(
    ...state.graph.nodes.map((n) => {
      const drawn = nodeView(n, nodeName(n), onParam);
      const run = state.runs.get(n.id);
      showNodeState(drawn, run?.state ?? "idle", run?.note ?? "");
      drawn.classList.toggle("selected", n.id === state.selected);
      return drawn;
    }),
  );
  redrawWires(page);
}

export function selectNode({ view, state }: FusionPage, id: string): void {
  state.selected = id;
  for (const node of view.nodes.querySelectorAll<HTMLElement>(".fu-node"))
    node.classList.toggle("selected", node.dataset.id === id);
}

/** Moves a node just drawn beside `last`, clear of the others and inside the visible graph. */
function placeAdded(page: FusionPage, node: FusionNode, last: FusionNode | undefined): void {
  const { view, state } = page;
  const box = (n: FusionNode): Box | undefined => {
    const drawn = nodeElement(view, n.id);
    return drawn ? { x: n.x, y: n.y, width: drawn.offsetWidth, height: drawn.offsetHeight } : undefined;
  };
  const drawn = nodeElement(view, node.id);
  if (!drawn) return;
  const taken = state.graph.nodes.flatMap((n) => (n === node ? [] : (box(n) ?? [])));
  const rect = view.view.getBoundingClientRect();
  const visible = visibleWorld(state.zoom, state.pan, rect.width, rect.height);
  const size = { width: drawn.offsetWidth, height: drawn.offsetHeight };
  const spot = placeNode(size, last && box(last), taken, visible);
  node.x = spot.x;
  node.y = spot.y;
  drawn.style.left = `${spot.x}px`;
  drawn.style.top = `${spot.y}px`;
  redrawWires(page);
}

function addNode(page: FusionPage, type: string): void {
  const { graph } = page.state;
  const refusal = addRefusal(graph.nodes.length);
  if (refusal) {
    say(page, refusal);
    return;
  }
  const last = graph.nodes.at(-1);
  const node = makeNode(type, 0, 0, {}, nextNumber(graph.nodes, type));
  graph.nodes.push(node);
  page.state.selected = node.id;
  drawNodes(page);
  placeAdded(page, node, last);
  const added = `Added ${nodeName(node)}`;
  storeGraph(page, added);
  say(page, added);
}

/** Removes a node; the focus goes to the node after it, else the one before, else the view. */
export function deleteNode(page: FusionPage, id: string): void {
  const nodes = page.state.graph.nodes;
  const at = nodes.findIndex((n) => n.id === id);
  if (at < 0) return;
  const deleted = `Deleted ${nodeName(nodes[at]!)}`;
  removeNode(page.state.graph, id);
  if (page.state.selected === id) page.state.selected = "";
  storeGraph(page, deleted);
  drawNodes(page);
  const left = page.state.graph.nodes;
  const neighbour = left[Math.min(at, left.length - 1)];
  const next = neighbour ? nodeElement(page.view, neighbour.id) : null;
  (next ?? page.view.view).focus({ preventScroll: true });
  say(page, `${deleted} (Ctrl+Z brings it back)`);
}

export function replaceGraph(page: FusionPage, next: FusionGraph, message: string): void {
  if (page.state.running) return;
  page.state.graph = next;
  page.state.runs.clear();
  storeGraph(page, message);
  drawNodes(page);
  say(page, message);
}

/** Cuts the wires at `indexes` of the graph's list, or says there is none to cut. */
export function cutWires(page: FusionPage, indexes: readonly number[], none: string): void {
  if (indexes.length === 0) {
    say(page, none);
    return;
  }
  const cut = new Set(indexes);
  page.state.graph.wires = page.state.graph.wires.filter((_, i) => !cut.has(i));
  const what = cut.size === 1 ? "Wire removed" : `${cut.size} wires removed`;
  storeGraph(page, what);
  redrawWires(page);
  say(page, what);
}

/** Puts the graph back as it was before the latest edit; the focus stays on the node it was on, if still there. */
function undo(page: FusionPage): void {
  const { view, state } = page;
  if (state.running) {
    say(page, "Undo waits until the run ends");
    return;
  }
  const undone = state.history.undo();
  if (!undone) {
    say(page, "Nothing to undo");
    return;
  }
  const focused = document.activeElement?.closest<HTMLElement>(".fu-node")?.dataset.id;
  state.graph = JSON.parse(undone.text) as FusionGraph;
  if (!state.graph.nodes.some((n) => n.id === state.selected)) state.selected = "";
  if (state.storable) saveGraph(undone.text);
  drawNodes(page);
  // A focus inside a node went with it: it comes back to that node, else to the view.
  if (focused) (nodeElement(view, focused) ?? view.view).focus({ preventScroll: true });
  say(page, `Undone: ${undone.what}`);
}

/** Makes a wire dropped on an input, or says why it cannot be made. */
export function proposeWire(page: FusionPage, proposal: FusionWire): void {
  const refusal = refuseWire(page.state.graph, proposal);
  if (refusal) {
    say(page, refusal);
    redrawWires(page);
    return;
  }
  connect(page.state.graph, proposal);
  storeGraph(page, "Connected");
  redrawWires(page);
  say(page, "Connected");
}

async function runGraph(page: FusionPage): Promise<void> {
  const { view, state } = page;
  if (state.running) return;
  if (!state.graph.nodes.some((n) => n.type === "output")) {
    say(page, "Add an Output node and connect it first");
    return;
  }
  state.running = true;
  state.runs.clear();
  for (const n of state.graph.nodes) {
    const drawn = nodeElement(view, n.id);
    if (drawn) showNodeState(drawn, "idle", "");
  }
  view.run.textContent = "Running…";
  view.run.disabled = true;
  say(page, "Running…");
  const started = performance.now();
  try {
    await runFusionGraph(
      state.graph,
      (id, run, note) => {
        state.runs.set(id, { state: run, note });
        const drawn = nodeElement(view, id);
        if (drawn) showNodeState(drawn, run, note);
      },
      (id, value, path) => {
        const drawn = nodeElement(view, id);
        const url = outputUrl({ filename: value.name, subfolder: "", type: "output" });
        if (drawn) showPreview(drawn, url, value.name, value.video);
        announceOutput(path);
      },
    );
    const errors = [...state.runs.values()].filter((s) => s.state === "error").length;
    say(page, runSummary(errors, performance.now() - started));
  } finally {
    state.running = false;
    view.run.textContent = "Run graph";
    view.run.disabled = false;
  }
}

/** The tool bar: the Add buttons, the templates, Clear and Run graph. */
export function toolbarClick(page: FusionPage, e: MouseEvent): void {
  const button = e.target instanceof Element ? e.target.closest<HTMLButtonElement>("button") : null;
  if (!button) return;
  if (button.dataset.add) addNode(page, button.dataset.add);
  else if (button.dataset.template)
    replaceGraph(page, template(button.dataset.template as TemplateName), "Template loaded");
  else if (button === page.view.clear) replaceGraph(page, { nodes: [], wires: [] }, "Cleared");
  else if (button === page.view.run) void runGraph(page);
}

function armPort(page: FusionPage, dot: HTMLElement | null): void {
  for (const armed of page.view.nodes.querySelectorAll(".fu-dot.armed")) armed.classList.remove("armed");
  dot?.classList.add("armed");
  page.state.wiringFrom = dot?.dataset.node ?? "";
}

/**
 * Wiring by keyboard on a focused port: Enter on an output chooses it, Enter on an input then wires the
 * two, Escape lets the chosen output go; Delete cuts the port's wires, never its node. Says whether it
 * took the key.
 */
function portKey(page: FusionPage, e: KeyboardEvent): boolean {
  const dot = e.target instanceof HTMLElement && e.target.matches(".fu-dot") ? e.target : null;
  const { state } = page;
  if (e.key === "Escape" && state.wiringFrom) {
    armPort(page, null);
    say(page, "Wire cancelled");
    return true;
  }
  if (!dot) return false;
  const node = dot.dataset.node ?? "";
  const port = dot.dataset.port ?? "";
  const input = dot.classList.contains("in");
  if (e.key === "Enter" && !e.repeat) {
    if (!input) {
      armPort(page, dot);
      say(page, "Now press Enter on an input to connect, or Escape to cancel");
    } else if (state.wiringFrom) {
      const from = state.wiringFrom;
      armPort(page, null);
      proposeWire(page, { from, fromPort: "out", to: node, toPort: port });
    } else say(page, "Press Enter on an output first");
    return true;
  }
  if (e.key === "Delete" || e.key === "Backspace") {
    const at = (w: FusionWire) => (input ? w.to === node && w.toPort === port : w.from === node);
    const indexes = state.graph.wires.flatMap((w, i) => (at(w) ? [i] : []));
    cutWires(page, indexes, input ? "This input has no wire to cut" : "This output has no wires to cut");
    return true;
  }
  return false;
}

/**
 * The page's keys: wiring on a focused port; Ctrl+Z undoes; Delete or Backspace removes the node that
 * has the focus, or, with the view itself focused, the node the user chose. Text fields keep theirs.
 */
export function graphKey(page: FusionPage, e: KeyboardEvent): void {
  if (portKey(page, e)) {
    e.preventDefault();
    return;
  }
  if (!(e.target instanceof Element) || e.target.closest("input, textarea, select")) return;
  if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "z") {
    e.preventDefault();
    undo(page);
    return;
  }
  if (e.key !== "Delete" && e.key !== "Backspace") return;
  const focused = e.target.closest<HTMLElement>(".fu-node")?.dataset.id;
  const id = focused ?? (e.target === page.view.view ? page.state.selected : "");
  if (!id) return;
  e.preventDefault();
  deleteNode(page, id);
}

/** The file parameters' suggestions, asked for once; a failed listing leaves them empty. */
export function fillSuggestions({ view }: FusionPage): void {
  listLibrary().then(
    (entries) => {
      view.suggestions.replaceChildren(
        ...entries.slice(0, SUGGESTIONS).map((entry) => el("option", { value: entryPath(entry) })),
      );
    },
    () => undefined,
  );
}
