// A run of the graph: every node that feeds an Output node is evaluated once, one engine job at a
// time, on a checked copy taken at the start, so edits during the run and stored oddities (a loop,
// a wire to nowhere) can neither change nor hang it.
import { errorText } from "../../core/error_text";
import type { FusionValue, OnNodeOutput, OnNodeState } from "./fusion_values";
import { checkGraph, type FusionGraph, type FusionNode, type FusionWire } from "./graph_model";
import { computeNode, type NodeInputs } from "./node_work";

/** One run's evaluations: each node's is started at most once, and every consumer shares it. */
class GraphRun implements NodeInputs {
  private readonly byId: Map<string, FusionNode>;
  private readonly evaluations = new Map<string, Promise<FusionValue>>();

  constructor(
    private readonly wires: readonly FusionWire[],
    nodes: readonly FusionNode[],
    private readonly onState: OnNodeState,
    readonly onOutput: OnNodeOutput,
  ) {
    this.byId = new Map(nodes.map((n) => [n.id, n]));
  }

  evaluate(id: string): Promise<FusionValue> {
    let evaluation = this.evaluations.get(id);
    if (!evaluation) {
      evaluation = this.evaluateNode(this.byId.get(id)!);
      this.evaluations.set(id, evaluation);
    }
    return evaluation;
  }

  async input(node: FusionNode, port: string): Promise<FusionValue | undefined> {
    const wire = this.wires.find((w) => w.to === node.id && w.toPort === port);
    return wire ? this.evaluate(wire.from) : undefined;
  }

  /** A failure turns the node red and fails every node downstream with the same text. */
  private async evaluateNode(node: FusionNode): Promise<FusionValue> {
    this.onState(node.id, "running", "");
    try {
      const value = await computeNode(this, node, (note) => this.onState(node.id, "running", note));
      this.onState(node.id, "done", "");
      return value;
    } catch (e) {
      this.onState(node.id, "error", errorText(e));
      throw e;
    }
  }
}

export async function runFusionGraph(graph: FusionGraph, onState: OnNodeState, onOutput: OnNodeOutput): Promise<void> {
  const { nodes, wires } = checkGraph(graph)?.graph ?? { nodes: [], wires: [] };
  const run = new GraphRun(wires, nodes, onState, onOutput);
  for (const node of nodes) {
    if (node.type !== "output") continue;
    try {
      await run.evaluate(node.id);
    } catch {
      // shown on the node; the next Output node still runs
    }
  }
}
