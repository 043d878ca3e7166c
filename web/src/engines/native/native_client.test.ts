import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HostFailure, setHostTransport, type FailureKind } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import type { JobProgress } from "../../core/job_progress";
import { cancelNativeJob, generationTask, newNativeJob, runNativeGenerate } from "./generate";
import { nativeEngineLost, STOPPED_ANSWERING_TEXT } from "./engine_lost";
import { ENGINE_LOST_TEXT, EngineLost } from "../../core/engine_lost_failure";
import { nativeReady, readNativeHealth } from "./health";
import { REDIRECT_TEXT, refusalKind, refusalText, UNREADABLE_TEXT } from "./native_http";
import { runNativeAudio, runNativeFx, runNativeVision, sendableParams } from "./tools";
import { waitNativeReady } from "./wait_ready";

const json = (status: number, body: unknown) => ({
  status,
  body: typeof body === "string" ? body : JSON.stringify(body),
});

/** A host whose engine answers GETs from a per-path script (last answer repeats) and POSTs from a function. */
// The program's sentence for an engine it could not reach, or whose answer broke off.
const STOPPED_TEXT = "The engine stopped while it worked.";

function engineHost(
  gets: Record<string, unknown[]>,
  post: (path: string, body: Record<string, unknown>) => unknown = () => json(200, { id: "j1" }),
) {
  const host = new FakeHost();
  const posted: { path: string; body: Record<string, unknown> }[] = [];
  host.on("native_start", () => true);
  host.on("native_get", ({ path }) => {
    const script = gets[String(path)];
    if (!script) throw new Error(`no route ${String(path)}`);
    const next = script.length > 1 ? script.shift() : script[0];
    if (next instanceof Error) throw next;
    return next;
  });
  host.on("native_post", ({ path, json: text }) => {
    const body = JSON.parse(String(text)) as Record<string, unknown>;
    posted.push({ path: String(path), body });
    return post(String(path), body);
  });
  setHostTransport(host);
  return { host, posted };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  setHostTransport(null);
});

describe("waitNativeReady", () => {
  it("ends at the first health answer when the engine is already ready, without a loading report", async () => {
    const { host } = engineHost({ "/v1/health": [json(200, { state: "ready" })] });
    host.on("native_start", () => false);
    const reports: string[] = [];
    await waitNativeReady((t) => reports.push(t));
    expect(reports).toEqual([]);
    expect(host.calls.filter((c) => c.name === "native_get")).toHaveLength(1);
  });

  it("reports loading each second, ignores odd answers and joins concurrent callers into one start", async () => {
    const { host } = engineHost({
      "/v1/health": [
        new Error("connection refused"),
        json(503, "busy"),
        json(200, "not json"),
        json(200, { state: "loading" }),
        json(200, { state: "ready" }),
      ],
    });
    const a: string[] = [];
    const b: string[] = [];
    const both = Promise.all([waitNativeReady((t) => a.push(t)), waitNativeReady((t) => b.push(t))]);
    await vi.advanceTimersByTimeAsync(5_000);
    await both;
    expect(host.calls.filter((c) => c.name === "native_start")).toHaveLength(1);
    expect(a).toEqual([
      "Loading Zorv Engine · 0 s",
      "Loading Zorv Engine · 1 s",
      "Loading Zorv Engine · 2 s",
      "Loading Zorv Engine · 3 s",
    ]);
    expect(b).toEqual(a);
  });

  it.each([
    ["forward", 3_600_000],
    ["back", -3_600_000],
  ])("counts on through the wall clock set an hour %s", async (_, jump: number) => {
    engineHost({ "/v1/health": [json(200, { state: "loading" }), json(200, { state: "loading" })] });
    const reports: string[] = [];
    const wait = waitNativeReady((t) => reports.push(t));
    await vi.advanceTimersByTimeAsync(2_500);
    vi.setSystemTime(Date.now() + jump);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(reports.at(-1)).toBe("Loading Zorv Engine · 4 s");
    const settled = expect(wait).rejects.toThrow("did not start within 5 minutes");
    await vi.advanceTimersByTimeAsync(300_000);
    await settled;
    expect(reports.at(-1)).toBe("Loading Zorv Engine · 300 s");
  });

  it.each([
    [
      "an engine error at once",
      [json(200, { state: "error", error: "CUDA out of memory" })],
      0,
      "Zorv Engine failed to start: CUDA out of memory",
    ],
    [
      "no readiness within 5 minutes",
      [json(503, "")],
      302_000,
      "Zorv Engine did not start within 5 minutes. See logs/native-engine.log.",
    ],
  ])("fails on %s", async (_name, health, advance, message) => {
    engineHost({ "/v1/health": health });
    const wait = waitNativeReady(() => undefined);
    const settled = expect(wait).rejects.toThrow(message);
    await vi.advanceTimersByTimeAsync(advance);
    await settled;
  });

  it("stops the held engine when it never gets ready, so the next wait launches a fresh one", async () => {
    const { host } = engineHost({ "/v1/health": [json(503, "")] });
    host.on("native_stop", () => null);
    const wait = waitNativeReady(() => undefined);
    const settled = expect(wait).rejects.toThrow("did not start within 5 minutes");
    await vi.advanceTimersByTimeAsync(302_000);
    await settled;
    const asked = host.calls.map((c) => c.name).filter((n) => n !== "native_get" && n !== "native_health");
    expect(asked).toEqual(["native_start", "native_stop"]);
  });

  it("fails at once when the engine ends while starting, with its log's last line, and the next wait starts it again", async () => {
    const { host } = engineHost({ "/v1/health": [new HostFailure(STOPPED_TEXT, "engine_lost")] });
    host.on("applog", () => null);
    host.on("native_health", () => ({
      up: false,
      child_alive: false,
      exit_code: 1,
      reason: "Traceback (most recent call last):\nModuleNotFoundError: No module named 'numpy'",
    }));
    // The sentence is the studio's; the engine's last line is its own words, kept apart.
    const ended = await waitNativeReady(() => undefined).catch((e: unknown) => e);
    expect(ended).toBeInstanceOf(EngineLost);
    expect((ended as EngineLost).message).toBe(ENGINE_LOST_TEXT.starting);
    expect((ended as EngineLost).engineWords).toBe("ModuleNotFoundError: No module named 'numpy'");
    expect(nativeEngineLost()).toBe(true);
    host.on("native_get", () => json(200, { state: "ready" }));
    await waitNativeReady(() => undefined);
    expect(host.calls.filter((c) => c.name === "native_start")).toHaveLength(2);
    expect(nativeEngineLost()).toBe(false);
  });

  it("ends at once with the program's sentence when another program holds the engine's port", async () => {
    const taken = new HostFailure("Port 8191 is in use by another program, so the Zorv Engine cannot start.", "busy");
    engineHost({ "/v1/health": [taken] });
    await expect(waitNativeReady(() => undefined)).rejects.toBe(taken);
    expect(await readNativeHealth()).toBeUndefined();
  });

  it("starts a fresh engine, once, when the one on its port takes the health check and never answers", async () => {
    const url = "http://127.0.0.1:8191/v1/health";
    const silent = new HostFailure(`${url} did not answer in time.`, "timed_out", url);
    const { host } = engineHost({ "/v1/health": [silent, json(200, { state: "ready" })] });
    host.on("native_start", () => false);
    host.on("native_stop", () => null);
    host.on("applog", () => null);
    await waitNativeReady(() => undefined);
    const asked = host.calls.map((c) => c.name).filter((n) => n !== "native_get" && n !== "applog");
    expect(asked).toEqual(["native_start", "native_stop", "native_start"]);
  });

  it("passes a failed start through unchanged and lets the next caller try again", async () => {
    const { host } = engineHost({ "/v1/health": [json(200, { state: "ready" })] });
    const missing = new HostFailure("Zorv Engine is missing: /x/engine/server.py", "not_found", "/x/engine/server.py");
    host.on("native_start", () => Promise.reject(missing));
    await expect(waitNativeReady(() => undefined)).rejects.toThrow("Zorv Engine is missing: /x/engine/server.py");
    host.on("native_start", () => false);
    await expect(waitNativeReady(() => undefined)).resolves.toBeUndefined();
  });
});

describe("runNativeGenerate", () => {
  it.each([
    ["ltx-2.5", ["data:image/png;base64,AA"], "i2v"],
    ["wan-2.2", [], "t2v"],
    [undefined, undefined, "t2i"],
    ["qwen-image", ["data:x"], "edit"],
  ])("chooses the task for model %s", (model, refs, task) => {
    expect(generationTask(model, refs)).toBe(task);
  });

  it("sends the default model and task, reports progress and answers the files as output items", async () => {
    const { posted } = engineHost({
      "/v1/jobs/j1": [
        json(200, { state: "queued" }),
        json(200, { state: "running", step: 3, steps: 8 }),
        json(200, { state: "done", step: 8, steps: 8, files: ["a.png", "b.png"] }),
      ],
    });
    const progress: JobProgress[] = [];
    const run = runNativeGenerate({ prompt: "a fox", seed: undefined }, (p) => progress.push(p));
    await vi.advanceTimersByTimeAsync(750);
    expect(await run).toEqual([
      { filename: "a.png", subfolder: "", type: "output" },
      { filename: "b.png", subfolder: "", type: "output" },
    ]);
    // The page names the job before it sends it.
    expect(posted[0]).toEqual({
      path: "/v1/jobs",
      body: {
        prompt: "a fox",
        id: expect.stringMatching(/^[0-9a-f]{32}$/) as unknown,
        model: "flux3-klein",
        task: "t2i",
      },
    });
    expect(progress).toEqual([
      { step: 0, steps: 16, status: "queued" },
      { step: 3, steps: 8, status: "running" },
      { step: 8, steps: 8, status: "done" },
    ]);
  });

  it("reports a cancel as the error Cancelled, after the cancel request reached the running job", async () => {
    const { posted } = engineHost({
      "/v1/jobs/j1": [json(200, { state: "running", step: 1, steps: 4 }), json(200, { state: "cancelled" })],
    });
    const progress: JobProgress[] = [];
    const job = newNativeJob();
    const run = runNativeGenerate({ prompt: "p" }, (p) => progress.push(p), job);
    await vi.advanceTimersByTimeAsync(250);
    await cancelNativeJob(job);
    await vi.advanceTimersByTimeAsync(250);
    expect(await run).toEqual([]);
    expect(progress.at(-1)).toEqual({ step: 0, steps: 0, status: "error", message: "Cancelled", kind: "cancelled" });
    expect(posted.map((p) => p.path)).toEqual(["/v1/jobs", "/v1/jobs/j1/cancel"]);
    await cancelNativeJob(job);
    expect(posted).toHaveLength(2);
  });

  // The page names the job before it sends it, so a Cancel pressed while the submission is out, and a
  // submission whose answer never comes, are still a job it cancels at the engine and cleans after.
  it.each([
    ["Cancel is pressed while the job is being submitted", "cancel", "answered"],
    ["the submission's answer never comes", "no answer", "failed"],
  ])("when %s, the job is cancelled at the engine and what it finished is removed", async (_n, what, ends) => {
    let answerSubmission: (reply: unknown) => void = () => undefined;
    const { host, posted } = engineHost({ "/v1/health": [json(200, { state: "ready" })] }, (path) =>
      path === "/v1/jobs"
        ? new Promise((resolve, reject) => {
            answerSubmission = resolve;
            if (what === "no answer") setTimeout(() => reject(new HostFailure("slow", "timed_out")), 30_000);
          })
        : json(200, { state: "done", files: ["late.png"] }),
    );
    const removed: unknown[] = [];
    host.on("delete_output", ({ path }) => void removed.push(path));
    host.on("applog", () => null);
    const progress: JobProgress[] = [];
    const job = newNativeJob();
    const run = runNativeGenerate({ prompt: "p" }, (p) => progress.push(p), job);
    const id = job.id;
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    const ended = run.then(
      () => "answered",
      (e: unknown) => (e instanceof Error && e.message === STOPPED_ANSWERING_TEXT ? "failed" : String(e)),
    );
    if (what === "cancel") {
      await cancelNativeJob(job);
      answerSubmission(json(200, { id }));
    }
    await vi.advanceTimersByTimeAsync(31_000);
    expect(await ended).toBe(ends);
    expect(posted.filter((p) => p.path === `/v1/jobs/${id}/cancel`).length).toBeGreaterThan(0);
    expect(removed).toEqual(["late.png"]);
    if (what === "cancel")
      expect(progress).toEqual([{ step: 0, steps: 0, status: "error", message: "Cancelled", kind: "cancelled" }]);
    expect(job.id).toBe("");
  });

  it("keeps one job per handle: a generation that ends or is cancelled leaves the other's job alone", async () => {
    let next = 0;
    const { posted } = engineHost(
      {
        "/v1/jobs/a": [
          json(200, { state: "running", step: 1, steps: 4 }),
          json(200, { state: "done", files: ["a.png"] }),
        ],
        "/v1/jobs/b": [
          json(200, { state: "running", step: 1, steps: 4 }),
          json(200, { state: "running", step: 2, steps: 4 }),
          json(200, { state: "cancelled" }),
        ],
      },
      (path) => (path === "/v1/jobs" ? json(200, { id: ["a", "b"][next++] }) : json(200, {})),
    );
    const queued = newNativeJob();
    const fusion = newNativeJob();
    const first = runNativeGenerate({ prompt: "queued" }, () => undefined, queued);
    const second = runNativeGenerate({ prompt: "graph" }, () => undefined, fusion);
    await vi.advanceTimersByTimeAsync(500);
    expect(await first).toEqual([{ filename: "a.png", subfolder: "", type: "output" }]);
    expect([queued.id, fusion.id]).toEqual(["", "b"]);
    await cancelNativeJob(queued);
    await cancelNativeJob(fusion);
    expect(posted.map((p) => p.path)).toEqual(["/v1/jobs", "/v1/jobs", "/v1/jobs/b/cancel"]);
    await vi.advanceTimersByTimeAsync(250);
    expect(await second).toEqual([]);
    expect(fusion.id).toBe("");
  });

  it("fails with the lost-job message when the engine forgets the job", async () => {
    engineHost({ "/v1/jobs/j1": [json(404, "")] });
    const run = runNativeGenerate({ prompt: "p" }, () => undefined);
    const settled = expect(run).rejects.toThrow("Engine lost the job (HTTP 404).");
    await vi.advanceTimersByTimeAsync(500);
    await settled;
  });

  it.each<[string, string, FailureKind, boolean]>([
    ["a refused connection", STOPPED_TEXT, "engine_lost", true],
    ["a cut-off answer", STOPPED_TEXT, "engine_lost", true],
    ["no answer in time", "http://127.0.0.1:8191/v1/jobs/j1 did not answer in time.", "timed_out", true],
    ["an engine refusal", "Engine lost the job (HTTP 500).", "other", false],
    ["a failure that only reads like a lost engine", STOPPED_TEXT, "other", false],
  ])(
    "after %s mid-job, says so in words and holds the engine lost until it is ready again",
    async (_n, text, kind, gone) => {
      const { host } = engineHost(
        { "/v1/jobs/j1": [json(200, { state: "running" }), new HostFailure(text, kind)] },
        (path) => json(200, path.endsWith("/cancel") ? { state: "cancelled" } : { id: "j1" }),
      );
      host.on("applog", () => null);
      host.on("native_stop", () => null);
      const run = runNativeGenerate({ prompt: "p" }, () => undefined);
      const settled = expect(run).rejects.toThrow(gone ? ENGINE_LOST_TEXT.standalone : text);
      await vi.advanceTimersByTimeAsync(500);
      await settled;
      if (gone) await expect(run).rejects.toBeInstanceOf(EngineLost);
      expect(nativeEngineLost()).toBe(gone);
      if (gone)
        expect(host.calls.filter((c) => c.name === "applog").map((c) => c.args.line)).toEqual([
          `Zorv Engine lost: ${text}`,
        ]);
      // What is left of a lost engine is ended, so it writes nothing for a job reported failed.
      expect(host.calls.some((c) => c.name === "native_stop")).toBe(gone);

      host.on("native_get", () => json(200, { state: "ready" }));
      await waitNativeReady(() => undefined);
      expect(nativeEngineLost()).toBe(false);
    },
  );

  it.each([
    ["HTML", json(200, "<html><body>502 Bad Gateway</body></html>"), UNREADABLE_TEXT],
    ["cut JSON", json(200, '{"state": "runn'), UNREADABLE_TEXT],
    ["null", json(200, "null"), UNREADABLE_TEXT],
    ["a state no engine has", json(200, { state: "melting" }), UNREADABLE_TEXT],
    ["a redirect", json(302, ""), REDIRECT_TEXT],
    [
      "a 500 with the engine's reason",
      json(500, { detail: "The model ran out of video memory." }),
      "The engine reported an error: The model ran out of video memory.",
    ],
    ["a 500 without one", json(500, "Internal Server Error"), "Engine lost the job (HTTP 500)."],
    ["an answer too large", new Error("The engine's answer is larger than the 1 MiB the studio accepts."), ""],
  ])("gives a job up on %s with one sentence, and cancels it at the engine", async (_n, answer, sentence) => {
    const { host, posted } = engineHost({ "/v1/jobs/j1": [json(200, { state: "running" }), answer] }, (path) =>
      json(200, path.endsWith("/cancel") ? { state: "cancelled" } : { id: "j1" }),
    );
    host.on("applog", () => null);
    const job = newNativeJob();
    const run = runNativeGenerate({ prompt: "p" }, () => undefined, job);
    const settled = expect(run).rejects.toThrow(sentence || String((answer as Error).message));
    await vi.advanceTimersByTimeAsync(500);
    await settled;
    expect(posted.map((p) => p.path)).toEqual(["/v1/jobs", "/v1/jobs/j1/cancel"]);
    expect(host.calls.some((c) => c.name === "native_stop")).toBe(false);
    expect(job.id).toBe("");
  });

  it.each([
    ["finished before the cancel reached it", [json(200, { state: "done", files: ["late.png"] })], ["late.png"], false],
    ["ends cancelled a look later", [json(200, { state: "cancelling" }), json(200, { state: "cancelled" })], [], false],
    ["never says it ended", [json(200, "<html></html>")], [], true],
  ])("a job given up that %s leaves no file", async (_n, after: unknown[], removed: string[], stopped) => {
    const { host } = engineHost(
      { "/v1/jobs/j1": [json(200, { state: "running" }), json(200, "null"), ...after] },
      (path) => (path.endsWith("/cancel") ? after[0] : json(200, { id: "j1" })),
    );
    host.on("applog", () => null);
    host.on("native_stop", () => null);
    host.on("delete_output", () => null);
    const run = runNativeGenerate({ prompt: "p" }, () => undefined);
    const settled = expect(run).rejects.toThrow(UNREADABLE_TEXT);
    await vi.advanceTimersByTimeAsync(20_000);
    await settled;
    expect(host.calls.filter((c) => c.name === "delete_output").map((c) => c.args.path)).toEqual(removed);
    expect(host.calls.some((c) => c.name === "native_stop")).toBe(stopped);
    expect(nativeEngineLost()).toBe(stopped);
    host.on("native_get", () => json(200, { state: "ready" }));
    await waitNativeReady(() => undefined);
  });

  it("fails an answer that trickles past the limit as a slow one when the engine answers its health", async () => {
    const timedOut = "error decoding response body: operation timed out";
    const { host, posted } = engineHost(
      {
        "/v1/jobs/j1": [
          json(200, { state: "running" }),
          new HostFailure(timedOut, "timed_out"),
          json(200, { state: "cancelled" }),
        ],
        "/v1/health": [json(200, { state: "ready" })],
      },
      (path) => json(200, path.endsWith("/cancel") ? { state: "cancelling" } : { id: "j1" }),
    );
    host.on("applog", () => null);
    host.on("native_stop", () => null);
    const run = runNativeGenerate({ prompt: "p" }, () => undefined);
    const settled = expect(run).rejects.toThrow(STOPPED_ANSWERING_TEXT);
    await vi.advanceTimersByTimeAsync(1_000);
    await settled;
    expect(host.calls.some((c) => c.name === "native_stop")).toBe(false);
    expect(nativeEngineLost()).toBe(false);
    expect(posted.at(-1)?.path).toBe("/v1/jobs/j1/cancel");
  });

  it.each([
    ["answers its health", true, false],
    ["does not answer its health", false, true],
  ])("while a job's request is out, an engine that %s is slow or lost", async (_n, answers, gone) => {
    const { host } = engineHost({ "/v1/health": [answers ? json(200, { state: "ready" }) : new Error("refused")] });
    host.on("applog", () => null);
    host.on("native_stop", () => null);
    let answer: (reply: unknown) => void = () => undefined;
    host.on("native_post", () => new Promise((resolve) => (answer = resolve)));
    const run = runNativeGenerate({ prompt: "p" }, () => undefined);
    const ended = run.then(
      () => "answered",
      (e: unknown) => (e instanceof EngineLost ? "lost" : "failed"),
    );
    await vi.advanceTimersByTimeAsync(10_000);
    answer(json(500, { detail: "late" }));
    expect(await ended).toBe(gone ? "lost" : "failed");
    expect(host.calls.some((c) => c.name === "native_stop")).toBe(gone);
  });

  it.each([
    [
      "a list of details",
      JSON.stringify({ detail: [{ msg: "prompt too long" }, { msg: "bad size" }] }),
      "prompt too long; bad size",
    ],
    ["a text detail", JSON.stringify({ detail: "model not installed" }), "model not installed"],
    ["plain text", "x".repeat(500), "x".repeat(200)],
  ])("explains a refusal given as %s", (_name, body, text) => {
    expect(refusalText(body)).toBe(text);
  });

  it.each([
    [
      "its kind",
      JSON.stringify({ detail: "The job id must be 32 lower-case hexadecimal digits", kind: "invalid_input" }),
      "invalid_input",
    ],
    ["a kind the studio does not know", JSON.stringify({ detail: "odd", kind: "sideways" }), "refused"],
    ["no kind", "x".repeat(50), "refused"],
  ])("keeps a refusal's kind given as %s", (_name, body, kind) => {
    expect(refusalKind(body)).toBe(kind);
  });
});

describe("tool runners", () => {
  it("cancels a tool's job whose submission was never answered and removes what it made", async () => {
    const { host, posted } = engineHost({ "/v1/health": [json(200, { state: "ready" })] }, (path) =>
      path === "/v1/jobs"
        ? new Promise((_resolve, reject) => setTimeout(() => reject(new HostFailure("slow", "timed_out")), 30_000))
        : json(200, { state: "done", files: ["depth.png"] }),
    );
    const removed: unknown[] = [];
    host.on("delete_output", ({ path }) => void removed.push(path));
    host.on("applog", () => null);
    const run = runNativeVision("depth", "a.png", () => undefined);
    const settled = expect(run).rejects.toThrow(STOPPED_ANSWERING_TEXT);
    await vi.advanceTimersByTimeAsync(31_000);
    await settled;
    const id = String(posted[0]?.body.id);
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    expect(posted.map((p) => p.path)).toContain(`/v1/jobs/${id}/cancel`);
    expect(removed).toEqual(["depth.png"]);
  });

  it("waits for the engine, follows the job and fails with the kind's text when a cancel gives no message", async () => {
    engineHost({
      "/v1/health": [json(200, { state: "ready" })],
      "/v1/jobs/j1": [json(200, { state: "running", step: 1, steps: 2 }), json(200, { state: "cancelled" })],
    });
    const progress: JobProgress[] = [];
    const run = runNativeVision("depth", "a.png", (p) => progress.push(p));
    const settled = expect(run).rejects.toThrow("Vision tool failed");
    await vi.advanceTimersByTimeAsync(1_000);
    await settled;
    expect(progress).toEqual([{ step: 1, steps: 2, status: "running" }]);
  });

  it("does not send effect values that are unset or not finite numbers", async () => {
    const { posted } = engineHost({
      "/v1/health": [json(200, { state: "ready" })],
      "/v1/jobs/j1": [json(200, { state: "done", files: ["fx.mp4"] })],
    });
    const run = runNativeFx(
      "grade",
      "in.mp4",
      { exposure: Number.NaN, contrast: 1.2, saturation: undefined, amount: Infinity },
      () => undefined,
    );
    await vi.advanceTimersByTimeAsync(400);
    expect(await run).toBe("fx.mp4");
    expect(posted[0]?.body).toEqual({
      model: "fx",
      task: "grade",
      prompt: "fx",
      source: "in.mp4",
      contrast: 1.2,
      id: expect.stringMatching(/^[0-9a-f]{32}$/) as unknown,
    });
    expect(sendableParams({ a: 0, b: "" })).toEqual({ a: 0, b: "" });
  });

  it("answers every audio file with the caption, empty when the engine gave none", async () => {
    engineHost({
      "/v1/health": [json(200, { state: "ready" })],
      "/v1/jobs/j1": [json(200, { state: "done", files: ["a.wav", "a.srt"] })],
    });
    const run = runNativeAudio("transcribe", { source: "a.wav" }, () => undefined);
    await vi.advanceTimersByTimeAsync(500);
    expect(await run).toEqual({ files: ["a.wav", "a.srt"], caption: "" });
  });
});

describe("health probes", () => {
  it.each([
    [json(200, { state: "ready", active: "flux3-klein" }), true],
    [json(200, { state: "loading" }), false],
    [json(500, { state: "ready" }), false],
    [new Error("down"), false],
  ])("reads %j as ready=%s", async (answer, ready) => {
    engineHost({ "/v1/health": [answer] });
    expect(await nativeReady()).toBe(ready);
    expect((await readNativeHealth())?.state === "ready").toBe(ready);
  });
});
