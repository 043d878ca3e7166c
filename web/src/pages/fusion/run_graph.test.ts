import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HostFailure, setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import type { FusionGraph, FusionWire } from "./graph_model";
import type { MediaValue, NodeRunState } from "./fusion_values";
import { runFusionGraph } from "./run_graph";

const node = (id: string, type: string, params: Record<string, string | number> = {}) => ({
  id,
  type,
  number: 1,
  x: 0,
  y: 0,
  params,
});
const w = (from: string, to: string, toPort = "in"): FusionWire => ({ from, fromPort: "out", to, toPort });

interface Posted {
  model: string;
  task: string;
  [field: string]: unknown;
}

/**
 * An engine whose jobs end at their first look: each answers one file named after its task and its
 * number, or "../escape.png" when its prompt holds "escape"; a job whose prompt or source holds "fail"
 * ends in an error. The output folder is "/o", holds
 * every name but those with "missing", and refuses names that lead out of it.
 */
function engine() {
  const host = new FakeHost();
  const jobs: Posted[] = [];
  host.on("applog", () => null);
  host.on("output_file", ({ path }) => {
    if (path.startsWith("/") || path.split("/").includes(".."))
      throw new HostFailure("outside output folder", "refused", path);
    if (path.includes("missing")) throw new HostFailure(`/o/${path} does not exist.`, "not_found", `/o/${path}`);
    return `/o/${path}`;
  });
  host.on("native_start", () => false);
  host.on("native_post", ({ json }) => {
    const job = JSON.parse(String(json)) as Posted & { id?: string };
    delete job.id; // the page's name for the job: this engine numbers its own
    jobs.push(job);
    return { status: 200, body: JSON.stringify({ id: String(jobs.length) }) };
  });
  host.on("native_get", ({ path }) => {
    if (path === "/v1/health") return { status: 200, body: '{"state":"ready"}' };
    const job = jobs[Number(String(path).split("/").pop()) - 1]!;
    const video =
      ["t2v", "i2v", "interpolate"].includes(job.task) ||
      (typeof job.source === "string" && job.source.endsWith(".mp4"));
    if (JSON.stringify(job).includes("fail"))
      return { status: 200, body: JSON.stringify({ state: "error", message: "engine broke" }) };
    const file = String(job.prompt).includes("escape")
      ? "../escape.png"
      : `${job.task}${jobs.indexOf(job) + 1}.${video ? "mp4" : "png"}`;
    return { status: 200, body: JSON.stringify({ state: "done", step: 4, steps: 4, files: [file] }) };
  });
  setHostTransport(host);
  return jobs;
}

async function run(graph: FusionGraph) {
  const states = new Map<string, { state: NodeRunState; note: string }>();
  const outputs: [string, MediaValue, string][] = [];
  const done = runFusionGraph(
    graph,
    (id, state, note) => states.set(id, { state, note }),
    (id, value, path) => outputs.push([id, value, path]),
  );
  await vi.runAllTimersAsync();
  await done;
  const final = Object.fromEntries([...states].map(([id, s]) => [id, s.note ? `${s.state}: ${s.note}` : s.state]));
  return { final, outputs };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  setHostTransport(null);
});

describe("runFusionGraph", () => {
  it("runs the image chain in order, once per node, and hands the Output node its file", async () => {
    const jobs = engine();
    const { final, outputs } = await run({
      nodes: [
        node("o", "output"),
        node("u", "upscale", { scale: "2" }),
        node("g", "generate", { model: "flux3-klein", quality: "fast", seed: -1, frames: 49, text: "" }),
        node("p", "prompt", { text: "a lighthouse" }),
      ],
      wires: [w("p", "g", "prompt"), w("g", "u"), w("u", "o")],
    });
    expect(jobs.map((j) => [j.model, j.task])).toEqual([
      ["flux3-klein", "t2i"],
      ["post", "upscale"],
    ]);
    const [generate, upscale] = jobs;
    expect(generate).toMatchObject({ prompt: "a lighthouse", quality: "fast" });
    expect(generate).not.toHaveProperty("frames");
    expect(generate!.seed).toSatisfy((s: number) => Number.isInteger(s) && s >= 0 && s < 2 ** 31);
    expect(upscale).toEqual({ model: "post", task: "upscale", prompt: "post", source: "t2i1.png", scale: 2 });
    expect(outputs).toEqual([["o", { type: "media", name: "upscale2.png", video: false }, "/o/upscale2.png"]]);
    expect(final).toEqual({ o: "done", u: "done", g: "done", p: "done" });
  });

  it("evaluates a node shared by two Output nodes once, and both receive its file", async () => {
    const jobs = engine();
    const { outputs } = await run({
      nodes: [
        node("g", "generate", { model: "wan-2.2", seed: 5, frames: 200, text: "waves" }),
        node("o1", "output"),
        node("o2", "output"),
      ],
      wires: [w("g", "o1"), w("g", "o2")],
    });
    expect(jobs).toHaveLength(1);
    expect(jobs[0]).toMatchObject({ model: "wan-2.2", task: "t2v", seed: 5, frames: 200 });
    const value = { type: "media", name: "t2v1.mp4", video: true };
    expect(outputs).toEqual([
      ["o1", value, "/o/t2v1.mp4"],
      ["o2", value, "/o/t2v1.mp4"],
    ]);
  });

  it("reads merge inputs background first and sends only the parameters each effect has", async () => {
    const jobs = engine();
    await run({
      nodes: [
        node("s1", "source", { file: " back.png " }),
        node("s2", "source", { file: "front.png" }),
        node("gr", "grade", { exposure: 0.5, contrast: 1.2, saturation: 0 }),
        node("bl", "blur", { amount: 8 }),
        node("m", "merge", { amount: 0.5 }),
        node("o", "output"),
      ],
      wires: [w("s1", "gr"), w("s2", "bl"), w("gr", "m", "a"), w("bl", "m", "b"), w("m", "o")],
    });
    expect(jobs).toEqual([
      { model: "fx", task: "grade", prompt: "fx", source: "back.png", exposure: 0.5, contrast: 1.2, saturation: 0 },
      { model: "fx", task: "blur", prompt: "fx", source: "front.png", amount: 8 },
      { model: "fx", task: "merge", prompt: "fx", source: "grade1.png", source2: "blur2.png", amount: 0.5 },
    ]);
  });

  it("turns a failure red on its node and downstream, and still runs the next Output chain", async () => {
    const jobs = engine();
    const { final, outputs } = await run({
      nodes: [
        node("g", "generate", { model: "flux3-klein", seed: 1, text: "fail here" }),
        node("u", "upscale", { scale: "2" }),
        node("o1", "output"),
        node("s", "source", { file: "ok.png" }),
        node("v", "vision", { mode: "depth" }),
        node("o2", "output"),
        node("idle", "blur"),
      ],
      wires: [w("g", "u"), w("u", "o1"), w("s", "v"), w("v", "o2")],
    });
    const red = "error: The engine returned nothing";
    expect(final).toEqual({ g: red, u: red, o1: red, s: "done", v: "done", o2: "done" });
    expect(jobs.map((j) => j.task)).toEqual(["t2i", "depth"]);
    expect(outputs).toEqual([["o2", { type: "media", name: "depth2.png", video: false }, "/o/depth2.png"]]);
  });

  it("hands an Output node no file that lies outside the output folder, whoever named it", async () => {
    engine();
    const { final, outputs } = await run({
      nodes: [node("g", "generate", { model: "flux3-klein", seed: 1, text: "escape" }), node("o", "output")],
      wires: [w("g", "o")],
    });
    expect(final).toEqual({ g: "done", o: "error: ../escape.png lies outside the output folder" });
    expect(outputs).toEqual([]);
  });

  it.each<[string, FusionGraph, Record<string, string>]>([
    [
      "an Output node with nothing wired",
      { nodes: [node("o", "output")], wires: [] },
      { o: "error: Connect a media input" },
    ],
    [
      "a wired blank prompt, even with the node's own text",
      {
        nodes: [node("p", "prompt", { text: "  " }), node("g", "generate", { text: "own" }), node("o", "output")],
        wires: [w("p", "g", "prompt"), w("g", "o")],
      },
      { o: "error: Needs a prompt", g: "error: Needs a prompt", p: "done" },
    ],
    [
      "an image into Interpolate",
      {
        nodes: [node("s", "source", { file: "a.png" }), node("i", "interpolate"), node("o", "output")],
        wires: [w("s", "i"), w("i", "o")],
      },
      { o: "error: Interpolation needs a video", i: "error: Interpolation needs a video", s: "done" },
    ],
    [
      "a video into Vision",
      {
        nodes: [node("s", "source", { file: "a.MOV" }), node("v", "vision"), node("o", "output")],
        wires: [w("s", "v"), w("v", "o")],
      },
      { o: "error: Vision tools take a still image", v: "error: Vision tools take a still image", s: "done" },
    ],
    [
      "a video as a reference",
      {
        nodes: [node("s", "source", { file: "a.webm" }), node("g", "generate", { text: "x" }), node("o", "output")],
        wires: [w("s", "g", "ref"), w("g", "o")],
      },
      { o: "error: A reference must be an image", g: "error: A reference must be an image", s: "done" },
    ],
    [
      "a Source without a file and a Merge without a foreground",
      {
        nodes: [
          node("s", "source", { file: " " }),
          node("o", "output"),
          node("t", "source", { file: "t.png" }),
          node("m", "merge"),
          node("o2", "output"),
        ],
        wires: [w("s", "o"), w("t", "m", "a"), w("m", "o2")],
      },
      {
        o: "error: Choose a file",
        s: "error: Choose a file",
        t: "done",
        m: "error: Connect a foreground",
        o2: "error: Connect a foreground",
      },
    ],
    [
      "a Source whose file leads out of the output folder or is not in it",
      {
        nodes: [
          node("s", "source", { file: "../../../../secret.png" }),
          node("o", "output"),
          node("a", "source", { file: "/etc/passwd" }),
          node("b", "blur"),
          node("o2", "output"),
          node("m", "source", { file: "missing.png" }),
          node("o3", "output"),
        ],
        wires: [w("s", "o"), w("a", "b"), w("b", "o2"), w("m", "o3")],
      },
      {
        s: "error: ../../../../secret.png lies outside the output folder",
        o: "error: ../../../../secret.png lies outside the output folder",
        a: "error: /etc/passwd lies outside the output folder",
        b: "error: /etc/passwd lies outside the output folder",
        o2: "error: /etc/passwd lies outside the output folder",
        m: "error: missing.png is not a file in the output folder",
        o3: "error: missing.png is not a file in the output folder",
      },
    ],
    [
      "a node of a type the page does not know",
      { nodes: [node("z", "teleport"), node("o", "output")], wires: [] },
      { o: "error: Connect a media input" },
    ],
    [
      "a stored loop with a dangling wire, which ends instead of hanging",
      {
        nodes: [node("a", "blur"), node("b", "blur"), node("o", "output")],
        wires: [w("a", "b"), w("b", "a"), w("b", "o"), w("gone", "a")],
      },
      { o: "error: Connect a media input", b: "error: Connect a media input", a: "error: Connect a media input" },
    ],
  ])("fails %s", async (_name, graph, final) => {
    const jobs = engine();
    const { final: got, outputs } = await run(graph);
    expect(got).toEqual(final);
    expect(jobs).toEqual([]);
    expect(outputs).toEqual([]);
  });

  it("shows an engine failure's own text, and works on the graph as it was when the run began", async () => {
    const jobs = engine();
    const graph: FusionGraph = {
      nodes: [node("s", "source", { file: "fail.png" }), node("b", "blur", { amount: 2 }), node("o", "output")],
      wires: [w("s", "b"), w("b", "o")],
    };
    const states: string[] = [];
    const done = runFusionGraph(
      graph,
      (id, state, note) => states.push(`${id} ${state} ${note}`),
      () => undefined,
    );
    graph.wires = [];
    graph.nodes[1]!.params.amount = 50;
    await vi.runAllTimersAsync();
    await done;
    expect(states).toEqual([
      "o running ",
      "b running ",
      "s running ",
      "s done ",
      "b error engine broke",
      "o error engine broke",
    ]);
    expect(jobs).toEqual([{ model: "fx", task: "blur", prompt: "fx", source: "fail.png", amount: 2 }]);
  });
});
