import { afterEach, describe, expect, it } from "vitest";
import { useStorage } from "../../core/storage";
import {
  checkGraph,
  connect,
  makeNode,
  MISSING_END,
  NODE_DROPPED,
  newNodeId,
  nextNumber,
  refuseWire,
  removeNode,
  SECOND_WIRE,
  template,
  type FusionGraph,
  type FusionWire,
} from "./graph_model";
import {
  addRefusal,
  discardKeptGraph,
  keptGraph,
  loadGraph,
  MAX_STORED_NODES,
  readKeptGraph,
  saveGraph,
} from "./graph_store";

const node = (id: string, type: string, params: Record<string, unknown> = {}) => ({ id, type, x: 1, y: 2, params });
const w = (from: string, to: string, toPort = "in"): FusionWire => ({ from, fromPort: "out", to, toPort });

/** Prompt p, Generate g, Blur a and b, Upscale u, Merge m, Output o. */
const NODES = [
  node("p", "prompt"),
  node("g", "generate"),
  node("a", "blur"),
  node("b", "blur"),
  node("u", "upscale"),
  node("m", "merge"),
  node("o", "output"),
];

describe("checkGraph", () => {
  it.each([
    ["text that is not a graph", "nope"],
    ["nodes that are not a list", { nodes: {}, wires: [] }],
    ["wires that are not a list", { nodes: [], wires: null }],
  ])("refuses %s", (_name, raw) => {
    expect(checkGraph(raw)).toBeUndefined();
  });

  it.each<[string, FusionWire[], FusionWire[], string[]]>([
    ["a sound chain", [w("a", "u"), w("u", "o")], [w("a", "u"), w("u", "o")], []],
    ["a wire from a node that is gone", [w("gone", "o"), w("a", "o")], [w("a", "o")], [MISSING_END]],
    ["a wire to a port the node lacks", [w("a", "o", "nope"), w("a", "u", "in")], [w("a", "u")], [MISSING_END]],
    ["a wire from the Output node, which has no output", [w("o", "a")], [], [MISSING_END]],
    ["a self-loop", [w("a", "a")], [], ["A node cannot feed itself"]],
    ["text into a media input", [w("p", "u")], [], ["Cannot connect text to media"]],
    [
      "media into a text input",
      [w("a", "g", "prompt"), w("p", "g", "prompt")],
      [w("p", "g", "prompt")],
      ["Cannot connect media to text"],
    ],
    ["a second wire into one input", [w("a", "o"), w("b", "o")], [w("a", "o")], [SECOND_WIRE]],
    [
      "a loop made backwards, cut at the later wire",
      [w("b", "a"), w("a", "b"), w("b", "o")],
      [w("b", "a"), w("b", "o")],
      ["That would make a loop"],
    ],
    [
      "a loop of two nodes, cut at the wire that closes it",
      [w("a", "b"), w("b", "a"), w("b", "o")],
      [w("a", "b"), w("b", "o")],
      ["That would make a loop"],
    ],
    [
      "a loop through three nodes with a dangling wire",
      [w("a", "u"), w("u", "m", "a"), w("m", "a"), w("x", "m", "b"), w("m", "o")],
      [w("a", "u"), w("u", "m", "a"), w("m", "o")],
      ["That would make a loop", MISSING_END],
    ],
  ])("keeps the sound wires of %s", (_name, wires, kept, problems) => {
    const checked = checkGraph({ nodes: NODES, wires })!;
    expect(checked.graph.wires).toEqual(kept);
    expect(checked.problems).toEqual(problems);
  });

  it("holds a stored number to its field's range, whole where the field is", () => {
    const stored = [
      node("b", "blur", { amount: 5000 }),
      node("g", "grade", { exposure: -10, contrast: 1.5, saturation: "x" }),
      node("s", "generate", { seed: 7.6, frames: 1 }),
    ];
    const params = checkGraph({ nodes: stored, wires: [] })!.graph.nodes.map((n) => n.params);
    expect(params[0]).toMatchObject({ amount: 100 });
    expect(params[1]).toMatchObject({ exposure: -3, contrast: 1.5, saturation: 1 });
    expect(params[2]).toMatchObject({ seed: 8, frames: 9 });
  });

  it("says that a node's type is unknown when its wires go", () => {
    const checked = checkGraph({ nodes: [...NODES, node("z", "teleport")], wires: [w("a", "z"), w("z", "o")] })!;
    expect(checked.graph.wires).toEqual([]);
    expect(checked.problems).toEqual(['A node\'s type "teleport" is unknown, so its wires were dropped']);
  });

  it("cuts a loop closed at the end of a long chain and keeps everything else", () => {
    const count = 5000;
    const nodes = Array.from({ length: count }, (_, i) => node(`n${i}`, "blur"));
    const wires = nodes.slice(1).map((n, i) => w(`n${i}`, n.id));
    const back = w(`n${count - 1}`, "n0");
    const checked = checkGraph({ nodes, wires: [...wires, back] })!;
    expect(checked.graph.wires).toEqual(wires);
    expect(checked.problems).toEqual(["That would make a loop"]);
  });

  it("fills missing or ill-typed parameters with defaults and keeps nodes of unknown type", () => {
    const checked = checkGraph({
      nodes: [
        node("g", "generate", { model: "ltx-2.5", seed: "7", frames: 97 }),
        { id: "s", type: "source", x: "left", params: null },
        node("z", "teleport", { speed: 3, nested: {} }),
        { type: "blur" },
        node("g", "blur"),
      ],
      wires: [],
    })!;
    expect(checked.graph.nodes).toEqual([
      {
        id: "g",
        type: "generate",
        number: 1,
        x: 1,
        y: 2,
        params: { model: "ltx-2.5", quality: "fast", seed: -1, frames: 97, text: "" },
      },
      { id: "s", type: "source", number: 1, x: 0, y: 0, params: { file: "" } },
      { id: "z", type: "teleport", number: 1, x: 1, y: 2, params: { speed: 3 } },
    ]);
    expect(checked.problems).toEqual([NODE_DROPPED]);
  });
});

describe("node numbers", () => {
  it("keeps the numbers stored, and numbers the nodes stored without one, or with one taken, after them", () => {
    const numbered = (id: string, type: string, number?: unknown) => ({ ...node(id, type), number });
    const checked = checkGraph({
      nodes: [
        numbered("a", "blur", 7),
        numbered("b", "blur"),
        numbered("c", "blur", 7),
        numbered("d", "blur", 2),
        numbered("e", "grade", "3"),
        numbered("f", "blur", -1),
      ],
      wires: [],
    })!;
    expect(checked.graph.nodes.map((n) => [n.id, n.number])).toEqual([
      ["a", 7],
      ["b", 8],
      ["c", 9],
      ["d", 2],
      ["e", 1],
      ["f", 10],
    ]);
    expect(checked.problems).toEqual([]);
  });

  it("gives a new node one more than the highest of its type still in the graph", () => {
    const nodes = [makeNode("blur", 0, 0, {}, 4), makeNode("blur", 0, 0, {}, 2), makeNode("grade", 0, 0, {}, 9)];
    expect([nextNumber(nodes, "blur"), nextNumber(nodes, "grade"), nextNumber(nodes, "merge")]).toEqual([5, 10, 1]);
  });
});

describe("editing", () => {
  const graph = (): FusionGraph => checkGraph({ nodes: NODES, wires: [w("a", "b")] })!.graph;

  it.each([
    ["a node into itself", w("a", "a"), "A node cannot feed itself"],
    ["a prompt into a media input", w("p", "u"), "Cannot connect text to media"],
    ["Blur B back into Blur A", w("b", "a"), "That would make a loop"],
    ["a free media input", w("b", "o"), undefined],
  ])("refuses or allows %s", (_name, proposal, refusal) => {
    expect(refuseWire(graph(), proposal)).toBe(refusal);
  });

  it("replaces the wire into an input that already has one, and deleting a node takes its wires", () => {
    const g = graph();
    connect(g, w("u", "b"));
    expect(g.wires).toEqual([w("u", "b")]);
    connect(g, w("b", "o"));
    removeNode(g, "b");
    expect(g.wires).toEqual([]);
    expect(g.nodes.map((n) => n.id)).toEqual(["p", "g", "a", "u", "m", "o"]);
  });

  it("names nodes by time and a counter in base 36, and gives new nodes their defaults", () => {
    const [first, second] = [newNodeId(36 ** 3), newNodeId(36 ** 3)];
    expect(first).toMatch(/^n1000[0-9a-z]+$/);
    expect(second).not.toBe(first);
    expect(makeNode("grade", 5, 6, { contrast: 2 }).params).toEqual({ exposure: 0, contrast: 2, saturation: 1 });
  });

  it.each([
    ["image", ["prompt", "generate", "upscale", "output"], { model: "flux3-klein", quality: "fast", frames: 49 }],
    ["video", ["prompt", "generate", "interpolate", "output"], { model: "ltx-2.5", quality: "fast", frames: 97 }],
  ] as const)("builds the %s template as one chain", (name, types, generate) => {
    const t = template(name);
    expect(t.nodes.map((n) => n.type)).toEqual(types);
    expect(t.nodes.map((n) => [n.x, n.y])).toEqual([
      [40, 60],
      [288, 40],
      [536, 60],
      [784, 60],
    ]);
    expect(t.nodes[1]!.params).toMatchObject(generate);
    const [p, g, s, o] = t.nodes.map((n) => n.id);
    expect(t.wires).toEqual([w(p!, g!, "prompt"), w(g!, s!), w(s!, o!)]);
    expect(checkGraph(t)!.problems).toEqual([]);
  });
});

describe("the stored graph", () => {
  const stored = new Map<string, string>();
  const store = {
    getItem: (k: string) => stored.get(k) ?? null,
    setItem: (k: string, v: string) => stored.set(k, v),
    removeItem: (k: string) => stored.delete(k),
  };
  afterEach(() => {
    stored.clear();
    useStorage(null);
  });

  it.each([
    ["nothing stored", undefined],
    ["text that is not JSON", "{nodes:"],
    ["nodes that are not a list", JSON.stringify({ nodes: "x", wires: [] })],
  ])("gives the image template for %s", (_name, text) => {
    useStorage(store);
    if (text !== undefined) stored.set("zorv.fusion.graph", text);
    expect(loadGraph().graph.nodes.map((n) => n.type)).toEqual(["prompt", "generate", "upscale", "output"]);
  });

  it("comes back as it was saved, as compact JSON", () => {
    useStorage(store);
    const g = checkGraph({ nodes: NODES, wires: [w("a", "o")] })!.graph;
    saveGraph(JSON.stringify(g));
    expect(loadGraph()).toEqual({ graph: g, notice: null, kept: null, storable: true });
  });

  it("says what was repaired", () => {
    useStorage(store);
    stored.set("zorv.fusion.graph", JSON.stringify({ nodes: NODES, wires: [w("a", "b"), w("b", "a")] }));
    expect(loadGraph().notice).toBe("Stored graph repaired: That would make a loop");
  });

  it("sets a graph larger than the page holds aside as it was, until it is discarded", () => {
    useStorage(store);
    const large = JSON.stringify({ nodes: Array.from({ length: 5000 }, (_, i) => node(`n${i}`, "blur")), wires: [] });
    stored.set("zorv.fusion.graph", large);
    const loaded = loadGraph();
    expect(loaded.graph.nodes.map((n) => n.type)).toEqual(["prompt", "generate", "upscale", "output"]);
    expect(loaded.notice).toMatch(/^The stored graph has 5000 nodes and 0 wires, more than the \d+ nodes/);
    expect([loaded.kept, loaded.storable]).toEqual([{ nodes: 5000, wires: 0 }, true]);
    expect(stored.get("zorv.fusion.graph.kept")).toBe(large);
    // Edited over, the stored graph is the template; the large one is still there to be opened.
    saveGraph(JSON.stringify(loaded.graph));
    expect(loadGraph()).toMatchObject({ notice: null, kept: { nodes: 5000, wires: 0 } });
    expect(readKeptGraph()?.nodes).toHaveLength(5000);
    discardKeptGraph();
    expect(keptGraph()).toBeNull();
  });

  it.each([
    [MAX_STORED_NODES - 1, undefined],
    [
      MAX_STORED_NODES,
      `The graph has ${MAX_STORED_NODES} nodes and this page holds ${MAX_STORED_NODES}: delete one to add another`,
    ],
    [
      MAX_STORED_NODES + 2,
      `The graph has ${MAX_STORED_NODES + 2} nodes and this page holds ${MAX_STORED_NODES}: delete 3 to add another`,
    ],
  ])("Add in a graph of %d nodes: %j", (nodes, refusal) => {
    expect(addRefusal(nodes)).toBe(refusal);
  });

  it("leaves a large graph that cannot be set aside where it is, and stores no edit over it", () => {
    const large = JSON.stringify({ nodes: Array.from({ length: 5000 }, (_, i) => node(`n${i}`, "blur")), wires: [] });
    stored.set("zorv.fusion.graph", large);
    useStorage({ ...store, setItem: () => undefined });
    expect(loadGraph()).toMatchObject({ storable: false, kept: { nodes: 5000, wires: 0 } });
    expect(stored.get("zorv.fusion.graph")).toBe(large);
  });
});
