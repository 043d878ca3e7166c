import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HostFailure, setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { ENGINE_LOST_TEXT } from "../../core/engine_lost_failure";
import { HISTORY_UNREADABLE_TEXT, PROMPT_FAILED_TEXT, promptRefusalMessage, runComfyPrompt } from "./prompt_runner";
import { runComfyTextPrompt } from "./text_runner";
import type { ApiPrompt } from "./types";
import type { JobProgress } from "../../core/job_progress";

const PROMPT: ApiPrompt = { "3": { class_type: "KSampler", inputs: {}, _meta: { title: "Sampler" } } };
const ID = "p-1";

let host: FakeHost;
let history: () => unknown;

function ws(type: string, data: Record<string, unknown>): void {
  host.emit("comfy-ws", JSON.stringify({ type, data: { prompt_id: ID, ...data } }));
}

function historyGets(): number {
  return host.calls.filter((c) => c.name === "engine_get").length;
}

beforeEach(() => {
  vi.useFakeTimers();
  history = () => ({});
  host = new FakeHost()
    .on("ws_start", () => null)
    .on("engine_post", () => ({ status: 200, body: JSON.stringify({ prompt_id: ID }) }))
    .on("engine_get", (args) => {
      expect(args.path).toBe(`/history/${ID}`);
      return { status: 200, body: JSON.stringify(history()) };
    });
  setHostTransport(host);
});

afterEach(() => {
  setHostTransport(null);
  vi.useRealTimers();
});

const DONE_OUTPUTS = {
  [ID]: {
    status: { completed: true },
    outputs: {
      "12": { images: [{ filename: "b.PNG", subfolder: "", type: "output" }] },
      "4:2": { videos: [{ filename: "c.mp4", subfolder: "v", type: "output" }] },
      "9": {
        gifs: [{ filename: "a.webm", subfolder: "", type: "temp" }, { filename: "notes.txt" }, "text"],
        images: [{ filename: "a2.jpg", subfolder: "", type: "output" }],
      },
    },
  },
};

function start(signal?: AbortSignal) {
  const progress: JobProgress[] = [];
  const result = runComfyPrompt(PROMPT, (p) => progress.push(p), signal ? { signal } : {});
  return { progress, result };
}

/** Lets the submission's awaited commands finish so that the runner is waiting. */
async function submitted(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

describe("prompt runner", () => {
  it.each([
    ["HTML", { status: 200, body: "<html>502</html>" }],
    ["a server fault", { status: 500, body: "Internal Server Error" }],
    ["cut JSON", { status: 200, body: '{"p-1": {"outp' }],
  ])("says so when the finished prompt's history is %s", async (_, reply) => {
    host.on("applog", () => null);
    host.on("engine_get", () => reply);
    const { progress, result } = start();
    await submitted();
    ws("executing", { node: null });
    expect(await result).toEqual([]);
    expect(progress.at(-1)).toEqual({ step: 0, steps: 0, status: "error", message: HISTORY_UNREADABLE_TEXT });
  });

  it("takes the outputs its messages announced when the finished prompt's history cannot be read", async () => {
    host.on("applog", () => null);
    host.on("engine_get", () => ({ status: 200, body: "<html>502</html>" }));
    const { progress, result } = start();
    await submitted();
    const image = { filename: "m.png", subfolder: "", type: "output" };
    ws("executed", { node: "9", output: { images: [image] } });
    ws("executing", { node: null });
    expect(await result).toEqual([image]);
    expect(progress.at(-1)?.status).toBe("done");
  });

  it("ends on 'executing' with node null before the first poll and collects media in node order", async () => {
    const { progress, result } = start();
    await submitted();
    ws("progress", { value: 3, max: 8, node: "3" });
    ws("executing", { node: "3" });
    ws("progress", { value: 1, max: 2 });
    host.emit("comfy-ws", JSON.stringify({ type: "executing", data: { prompt_id: "other", node: null } }));
    host.emit("comfy-ws", "not json");
    history = () => DONE_OUTPUTS;
    ws("executing", { node: null });
    const items = await result;
    expect(items.map((i) => i.filename)).toEqual(["a.webm", "a2.jpg", "b.PNG", "c.mp4"]);
    expect(historyGets()).toBe(1);
    expect(progress).toEqual([
      { step: 0, steps: 0, status: "queued" },
      { step: 3, steps: 8, node: "3", status: "running" },
      { step: 0, steps: 8, node: "3", status: "running", message: "Sampler" },
      { step: 1, steps: 2, status: "running" },
      { step: 2, steps: 2, status: "done" },
    ]);
    const sent = host.calls.find((c) => c.name === "engine_post")!;
    expect(JSON.parse(sent.args.json as string).client_id).toMatch(/^zorv-\d+$/);
    ws("progress", { value: 1, max: 1 });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(progress).toHaveLength(5);
    expect(historyGets()).toBe(1);
  });

  it("ends at the history poll that reports completion when the socket stays silent", async () => {
    const { progress, result } = start();
    await submitted();
    await vi.advanceTimersByTimeAsync(4_999);
    expect(historyGets()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(historyGets()).toBe(1);
    history = () => DONE_OUTPUTS;
    await vi.advanceTimersByTimeAsync(5_000);
    expect((await result).length).toBe(4);
    expect(progress.at(-1)).toEqual({ step: 0, steps: 0, status: "done" });
    expect(historyGets()).toBe(3);
  });

  it.each([
    [
      "an execution error",
      () => ws("execution_error", { node_id: "3", node_type: "KSampler", exception_message: "CUDA oom" }),
      { message: "Sampler #3: CUDA oom" },
    ],
    [
      "the engine running out of GPU memory, told by the exception's type",
      () =>
        ws("execution_error", {
          node_id: "3",
          exception_type: "torch.OutOfMemoryError",
          exception_message: "Allocation on device",
        }),
      { message: "Sampler #3: Allocation on device", outOfMemory: true },
    ],
    [
      "an error whose words say out of memory but whose type does not",
      () => ws("execution_error", { node_id: "3", exception_type: "RuntimeError", exception_message: "out of memory" }),
      { message: "Sampler #3: out of memory" },
    ],
    ["an interruption", () => ws("execution_interrupted", {}), { message: "Cancelled", kind: "cancelled" }],
  ])("fails on %s with its reason and an empty result", async (_, signal, reported) => {
    const { progress, result } = start();
    await submitted();
    signal();
    ws("executing", { node: null });
    expect(await result).toEqual([]);
    expect(progress.at(-1)).toEqual({ step: 0, steps: 0, status: "error", ...reported });
    expect(historyGets()).toBe(0);
  });

  it("reports a prompt the engine queued without some of its nodes as failed, naming those nodes", async () => {
    const prompt: ApiPrompt = {
      ...PROMPT,
      "9": { class_type: "SaveImage", inputs: {}, _meta: { title: "Save" } },
    };
    host.on("engine_post", () => ({
      status: 200,
      body: JSON.stringify({
        prompt_id: ID,
        node_errors: { "9": { errors: [{ message: "Required input is missing", details: "images" }] } },
      }),
    }));
    const progress: JobProgress[] = [];
    const result = runComfyPrompt(prompt, (p) => progress.push(p));
    await submitted();
    history = () => DONE_OUTPUTS;
    ws("executing", { node: null });
    expect(await result).toEqual([]);
    expect(progress.at(-1)).toEqual({
      step: 0,
      steps: 0,
      status: "error",
      message: "The engine ran only part of the workflow. Failed nodes: Save #9: Required input is missing (images)",
    });
  });

  it("names the failed node and tells the kind of error the history kept when the socket said nothing of it", async () => {
    const { progress, result } = start();
    await submitted();
    const error = {
      prompt_id: ID,
      node_id: "3",
      node_type: "KSampler",
      exception_type: "torch.cuda.OutOfMemoryError",
      exception_message: "CUDA out of memory. Tried to allocate 2 GiB",
    };
    const status = {
      status_str: "error",
      completed: false,
      messages: [
        ["execution_start", {}],
        ["execution_error", error],
      ],
    };
    host.on("engine_get", () => ({ status: 200, body: JSON.stringify({ [ID]: { status } }) }));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await result).toEqual([]);
    expect(progress.at(-1)).toMatchObject({
      message: "Sampler #3: CUDA out of memory. Tried to allocate 2 GiB",
      outOfMemory: true,
    });
  });

  it("fails when the history reports an engine error; failed polls change nothing", async () => {
    const { progress, result } = start();
    await submitted();
    host.on("engine_get", () => {
      throw new Error("connection refused");
    });
    await vi.advanceTimersByTimeAsync(5_000);
    host.on("engine_get", () => ({ status: 200, body: "{oops" }));
    await vi.advanceTimersByTimeAsync(5_000);
    host.on("engine_get", () => ({ status: 200, body: JSON.stringify({ [ID]: { status: { status_str: "error" } } }) }));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await result).toEqual([]);
    expect(progress.at(-1)?.message).toBe("Engine reported an error. Open the engine console in Settings.");
  });

  it("an aborted wait settles as the engine having stopped and stops polling", async () => {
    const controller = new AbortController();
    const { progress, result } = start(controller.signal);
    await submitted();
    await vi.advanceTimersByTimeAsync(5_000);
    controller.abort();
    expect(await result).toEqual([]);
    expect(progress.at(-1)).toEqual({
      step: 0,
      steps: 0,
      status: "error",
      message: ENGINE_LOST_TEXT.comfy,
      kind: "engine_lost",
    });
    const polls = historyGets();
    ws("executing", { node: null });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(historyGets()).toBe(polls);
  });

  it("a transport failure of the final history request fails the runner", async () => {
    const { result } = start();
    await submitted();
    host.on("engine_get", () => {
      throw new Error("timed out");
    });
    ws("executing", { node: null });
    await expect(result).rejects.toThrow("timed out");
  });
});

describe("prompt refusal", () => {
  it.each([
    ["not json <html>", "not json <html>"],
    [JSON.stringify({ error: "bad prompt" }), "bad prompt"],
    [
      JSON.stringify({
        error: { message: "Prompt outputs failed validation" },
        node_errors: {
          "12": { errors: [{ message: "late" }] },
          "3": {
            errors: [{ message: "Value not in list", details: "sampler_name: 'eulr' not in ['euler', 'dpmpp_2m']" }],
            class_type: "KSampler",
          },
        },
      }),
      "Prompt outputs failed validation — Sampler #3: Value not in list (sampler_name: 'eulr' not in ['euler', 'dpmpp_2m'])",
    ],
    // A node the prompt does not hold is named by the class the engine gave, else as a node.
    [
      JSON.stringify({
        error: { message: "m" },
        node_errors: { "7": { errors: [{ message: "Required input is missing", details: "seed" }], class_type: "KS" } },
      }),
      "m — KS #7: Required input is missing (seed)",
    ],
    [
      JSON.stringify({ error: { message: "m" }, node_errors: { "1": { errors: [{ message: "e" }] } } }),
      "m — node #1: e",
    ],
    [JSON.stringify({ error: { message: "m" }, node_errors: { "1": { errors: [] } } }), "m"],
  ])("%s", (body, message) => {
    expect(promptRefusalMessage({ status: 400, body }, PROMPT)).toBe(message);
  });

  it.each([
    [500, "Internal Server Error"],
    [400, "<html><body><h1>400 Bad Request</h1></body></html>"],
  ])("a refusal %s without a reason it can show is one sentence", (status, body) => {
    host.on("applog", () => null);
    expect(promptRefusalMessage({ status, body }, PROMPT)).toBe(PROMPT_FAILED_TEXT);
  });

  it("a refused prompt fails the runner with that message", async () => {
    host.on("engine_post", () => ({ status: 400, body: "nope" }));
    await expect(runComfyPrompt(PROMPT, () => undefined)).rejects.toThrow("nope");
  });
});

describe("text runner", () => {
  it("answers the first text output once the history reports completion", async () => {
    let polls = 0;
    history = () =>
      ++polls < 3
        ? {}
        : { [ID]: { status: { completed: true }, outputs: { "7": { text: ["a", "b"] }, "2": { ui: 5 } } } };
    const result = runComfyTextPrompt(PROMPT);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(await result).toBe("a\nb");
  });

  it.each([
    [{ [ID]: { status: { status_str: "error" } } }, "Describe failed in the engine. See Settings → engine log."],
    [{}, "Describe timed out."],
  ])("fails: %j", async (reply, message) => {
    history = () => reply;
    const result = runComfyTextPrompt(PROMPT);
    const settled = expect(result).rejects.toThrow(message);
    await vi.advanceTimersByTimeAsync(600_000);
    await settled;
    expect(historyGets()).toBeLessThanOrEqual(600);
  });

  it.each([
    ["an unparsable reply", () => ({ status: 502, body: "<html>Bad Gateway</html>" }), "HTTP 502"],
    [
      "a failed request",
      () => {
        throw new Error("engine unreachable");
      },
      "engine unreachable",
    ],
  ])("%s ends the run at once with its failure", async (_, reply, message) => {
    host.on("engine_get", reply);
    const result = runComfyTextPrompt(PROMPT);
    const settled = expect(result).rejects.toThrow(message);
    await vi.advanceTimersByTimeAsync(1_000);
    await settled;
    expect(historyGets()).toBe(1);
  });

  it("a refusal fails with the engine's message or the start of the body", async () => {
    host.on("engine_post", () => ({ status: 500, body: "x".repeat(300) }));
    await expect(runComfyTextPrompt(PROMPT)).rejects.toThrow(new HostFailure("x".repeat(200), "refused"));
  });
});
