// What the Fusion page knows beside its markup: the graph being edited, the view's pan and zoom, the
// selection, the drag under way, each node's state in the latest run and the edits Ctrl+Z takes back.
// Only the graph is stored, and not while a graph too large to show could not be set aside.
import type { NodeRunState } from "./fusion_values";
import { GraphHistory } from "./graph_history";
import type { FusionGraph, FusionNode } from "./graph_model";
import type { Point } from "./wire_layer";

export type Drag =
  | { kind: "move"; node: FusionNode; view: HTMLElement; start: Point; from: Point }
  | { kind: "connect"; node: string; from: Point }
  | { kind: "pan"; start: Point; from: Point };

export interface NodeRun {
  state: NodeRunState;
  note: string;
}

export class FusionState {
  zoom = 1;
  pan: Point = { x: 40, y: 30 };
  /** The selected node's id; empty for none. */
  selected = "";
  running = false;
  /** The node whose output the keyboard chose to wire from; empty for none. */
  wiringFrom = "";
  drag: Drag | null = null;
  readonly runs = new Map<string, NodeRun>();
  readonly history = new GraphHistory();
  storable = true;

  constructor(public graph: FusionGraph) {}
}
