import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ENGINE_LOST_TEXT, EngineLost } from "../core/engine_lost_failure";
import { failureKind, type OutputItem } from "../host/bridge";
import type { Branch, JobContext } from "./job_context";
import { makeJob, clearJobs } from "./job_fixtures.test_support";
import { retryAfterOom } from "./out_of_memory";
import {
  cancelCurrentJob,
  currentJob,
  loseRunningJob,
  OUTSIDE_RESULT_TEXT,
  runQueue,
  setQueueEnv,
  type QueueEnv,
} from "./queue_runner";
import { type RenderJob } from "./render_job";
import { appendJob, listJobs } from "./job_list";

const png = (filename: string): OutputItem => ({ filename, subfolder: "", type: "output" });

/** A queue environment that records what the page would show, with branches scripted per test. */
function recordingEnv(branch: Branch) {
  const seen = {
    strip: [] as string[],
    errors: [] as string[],
    rendering: [] as boolean[],
    notices: [] as string[],
    shown: [] as string[],
    sidecars: [] as string[],
    outputs: [] as string[],
    order: [] as number[],
    enginesGone: 0,
  };
  let pendingStart = true;
  let engineDown = false;
  const clock = { ms: 1_000 };
  const env: QueueEnv = {
    run: branch,
    canStart: () => Promise.resolve(pendingStart),
    now: () => clock.ms,
    progress: (_p, text) => seen.strip.push(text),
    showError: (t) => seen.errors.push(t),
    showCancel: () => undefined,
    setRunning: () => undefined,
    setRendering: (on) => seen.rendering.push(on),
    showResult: (item) => seen.shown.push(item.filename),
    outputRoot: () => "/out",
    // The program's check: here only names without a folder part are files in the output folder.
    checkResult: (path) =>
      /^\/out\/[^/]+$/.test(path) ? Promise.resolve() : Promise.reject(new Error(OUTSIDE_RESULT_TEXT)),
    writeSidecar: (_job, path) => Promise.resolve(void seen.sidecars.push(path)),
    announceOutput: (path) => seen.outputs.push(path),
    shotEnded: () => undefined,
    playDoneTone: () => undefined,
    refreshLibrary: () => Promise.resolve(),
    notify: (_t, body) => seen.notices.push(body),
    retryAfterOom: async (job) =>
      void (await retryAfterOom(job, {
        freeEngineMemory: () => Promise.resolve(void seen.strip.push("/free")),
        wait: () => Promise.resolve(),
        showError: (t) => seen.errors.push(t),
      })),
    stopEngineJob: () => undefined,
    engineGone: () => void (seen.enginesGone += 1),
    engineKnownDown: () => engineDown,
  };
  setQueueEnv(env);
  return {
    env,
    seen,
    clock,
    holdPending: (hold: boolean) => (pendingStart = !hold),
    setEngineDown: (down: boolean) => (engineDown = down),
  };
}

/** Polls until the queue has nothing running (the runner restarts itself without being awaited). */
async function settled(): Promise<void> {
  for (let i = 0; i < 200 && (currentJob() || listJobs().some((j) => j.status === "running")); i++) {
    await new Promise((r) => setTimeout(r, 0));
  }
}

beforeEach(clearJobs);
afterEach(settled);

describe("runQueue", () => {
  it("runs jobs one at a time in the order appended, and a run of them announces every job of the page", async () => {
    const { seen } = recordingEnv((job) => {
      seen.order.push(job.id);
      expect(listJobs().filter((j) => j.status === "running")).toEqual([job]);
      if (job.prompt === "fails") return Promise.reject(new Error("bad"));
      return Promise.resolve([png(`${job.id}.png`), png(`${job.id}_raw_.png`)]);
    });
    const earlier = makeJob({ prompt: "fails" });
    appendJob(earlier);
    await runQueue();
    await settled();
    const jobs = [makeJob(), makeJob({ prompt: "fails" }), makeJob()] as const;
    jobs.forEach(appendJob);
    await Promise.all([runQueue(), runQueue()]);
    await settled();
    expect(seen.order).toEqual([earlier.id, ...jobs.map((j) => j.id)]);
    expect(jobs.map((j) => j.status)).toEqual(["done", "failed", "done"]);
    expect(jobs[0].result?.filename).toBe(`${jobs[0].id}.png`);
    expect(seen.sidecars).toEqual([`/out/${jobs[0].id}.png`, `/out/${jobs[2].id}.png`]);
    expect(seen.outputs).toEqual(seen.sidecars);
    expect(seen.errors).toEqual(["bad", "bad"]);
    expect(seen.notices).toEqual(["Queue finished: 0 done, 1 failed.", "Queue finished: 2 done, 2 failed."]);
    expect(seen.strip.filter((t) => t.startsWith("Done · "))).toHaveLength(2);
    expect(seen.rendering.at(-1)).toBe(false);
  });

  it.each([
    [
      "no output and no report",
      [],
      undefined,
      "failed",
      "Finished without an output. Open Settings, check the engine log.",
    ],
    [
      "only temporary files",
      [{ filename: "f.png", subfolder: "", type: "temp" }],
      undefined,
      "failed",
      "Finished without an output. Open Settings, check the engine log.",
    ],
    ["a cancel report", [], { message: "Cancelled", kind: "cancelled" as const }, "cancelled", "Cancelled"],
    ["an engine report", [], { message: "Sampler exploded" }, "failed", "Sampler exploded"],
    ["an engine report that reads as a cancel", [], { message: "Cancelled" }, "failed", "Cancelled"],
  ])("ends a job with %s", async (_, outputs: OutputItem[], reported, status, error) => {
    recordingEnv((_job, ctx) => {
      if (reported) ctx.report({ step: 0, steps: 0, status: "error", ...reported });
      return Promise.resolve(outputs);
    });
    const job = makeJob({ provider: "local" });
    appendJob(job);
    await runQueue();
    expect([job.status, job.error]).toEqual([status, error]);
  });

  it.each([
    ["a path up and out", png("../../../../etc/passwd")],
    ["an absolute path", png("/etc/passwd")],
    ["a subfolder the program refuses", { filename: "passwd", subfolder: "link", type: "output" }],
  ])("fails a job whose result is %s and announces nothing", async (_, result: OutputItem) => {
    const { seen } = recordingEnv(() => Promise.resolve([result]));
    const job = makeJob({ provider: "local" });
    appendJob(job);
    await runQueue();
    expect([job.status, job.error, job.result]).toEqual([
      "failed",
      "The engine reported a result outside the output folder.",
      undefined,
    ]);
    expect([seen.shown, seen.sidecars, seen.outputs]).toEqual([[], [], []]);
    expect(seen.errors).toEqual([job.error]);
    expect(seen.notices).toEqual(["Queue finished: 0 done, 1 failed."]);
  });

  it.each([
    ["done", () => Promise.resolve([png("a.png")])],
    ["failed", () => Promise.reject(new Error("bad"))],
    ["failed", () => Promise.resolve([png("../a.png")])],
    ["failed", () => Promise.resolve([])],
  ])("times a job that ends %s on the queue's clock", async (status, ends: () => Promise<OutputItem[]>) => {
    const { clock } = recordingEnv(() => {
      clock.ms += 65_400;
      return ends();
    });
    const job = makeJob({ provider: "local" });
    appendJob(job);
    await runQueue();
    expect([job.status, job.elapsed]).toEqual([status, 65]);
  });

  it("keeps a job pending while its engine cannot take it, and clears the rendering flag only when none waits", async () => {
    const { seen, holdPending } = recordingEnv(() => Promise.resolve([png("a.png")]));
    holdPending(true);
    const [first, second] = [makeJob({ provider: "local" }), makeJob({ provider: "local" })];
    appendJob(first);
    appendJob(second);
    await runQueue();
    expect([first.status, second.status]).toEqual(["done", "pending"]);
    expect(seen.rendering).toEqual([true]);
    holdPending(false);
    await runQueue();
    expect(second.status).toBe("done");
    expect(seen.rendering).toEqual([true, true, false]);
  });

  it("clears the rendering flag after a live frame when nothing else waits, and leaves the frame to the live loop", async () => {
    const { seen } = recordingEnv(() => Promise.resolve([{ filename: "f.png", subfolder: "", type: "temp" }]));
    const live = makeJob({ provider: "local", live: true });
    appendJob(live);
    await runQueue();
    expect(live.result?.filename).toBe("f.png");
    expect(seen.shown).toEqual([]);
    expect(seen.sidecars).toEqual([]);
    expect(seen.notices).toEqual([]);
    expect(seen.rendering).toEqual([true, false]);
  });
});

describe("cancel and the watchdog", () => {
  /** A branch that waits until its signal fires, then answers as the ComfyUI runner does. */
  const untilAborted: Branch = (_job: RenderJob, ctx: JobContext) =>
    new Promise<OutputItem[]>((resolve) =>
      ctx.signal.addEventListener("abort", () => {
        const reason: unknown = ctx.signal.reason;
        ctx.report({ step: 0, steps: 0, status: "error", message: String(reason), kind: failureKind(reason) });
        resolve([]);
      }),
    );

  it("cancels a running ComfyUI job, shows it, and never retries it", async () => {
    const { seen } = recordingEnv(untilAborted);
    const job = makeJob({ provider: "local" });
    appendJob(job);
    const run = runQueue();
    cancelCurrentJob();
    await run;
    expect([job.status, job.error]).toEqual(["cancelled", "Cancelled"]);
    expect(seen.errors).toEqual(["Cancelled"]);
    expect(listJobs()).toHaveLength(1);
  });

  it("refuses to cancel a cloud job and lets it finish", async () => {
    let finish: (o: OutputItem[]) => void = () => undefined;
    const { seen } = recordingEnv(() => new Promise((r) => (finish = r)));
    const job = makeJob({ provider: "cloud" });
    appendJob(job);
    const run = runQueue();
    cancelCurrentJob();
    finish([png("c.png")]);
    await run;
    expect(seen.errors).toEqual(["Submitted cloud jobs cannot be cancelled here."]);
    expect(job.status).toBe("done");
  });

  it("fails a ComfyUI job once when the engine goes away, and leaves other providers alone", async () => {
    recordingEnv(untilAborted);
    const native = makeJob({ provider: "native" });
    appendJob(native);
    const run = runQueue();
    loseRunningJob();
    expect(native.status).toBe("running");
    cancelCurrentJob();
    await run;

    const comfy = makeJob({ provider: "local" });
    appendJob(comfy);
    const second = runQueue();
    loseRunningJob();
    loseRunningJob();
    await second;
    expect([comfy.status, comfy.error, comfy.engineLost]).toEqual(["failed", ENGINE_LOST_TEXT.comfy, true]);
  });

  it.each([
    ["a ComfyUI job", "local" as const, 1],
    ["a standalone job", "native" as const, 0],
  ])(
    "%s that found its engine gone keeps its sentence and tells the watchdog only on ComfyUI",
    async (_, provider, told) => {
      const { seen } = recordingEnv(() => {
        // The watchdog's verdict arriving while the job fails changes nothing of it.
        loseRunningJob();
        return Promise.reject(new EngineLost(ENGINE_LOST_TEXT.comfyGone));
      });
      const job = makeJob({ provider });
      appendJob(job);
      await runQueue();
      expect([job.status, job.error, job.engineLost]).toEqual(["failed", ENGINE_LOST_TEXT.comfyGone, true]);
      expect(seen.enginesGone).toBe(told);
    },
  );

  it("a job pressed while its engine is known gone waits for the engine instead of failing too", async () => {
    const { seen, setEngineDown } = recordingEnv((job) => {
      seen.order.push(job.id);
      return Promise.resolve([png(`${job.id}.png`)]);
    });
    setEngineDown(true);
    const job = makeJob({ provider: "local" });
    appendJob(job);
    await runQueue();
    expect([job.status, seen.order]).toEqual(["pending", []]);
    // The watchdog found the engine back and runs the queue.
    setEngineDown(false);
    await runQueue();
    expect([job.status, seen.order]).toEqual(["done", [job.id]]);
  });
});

describe("out-of-memory retry through the queue", () => {
  it("frees memory and queues one copy, which is not retried again", async () => {
    const { seen } = recordingEnv((_job, ctx) => {
      ctx.report({
        step: 0,
        steps: 0,
        status: "error",
        message: "Sampler #3: Tried to allocate 2 GiB",
        outOfMemory: true,
      });
      return Promise.resolve([]);
    });
    const job = makeJob({
      provider: "local",
      overrides: { seedMode: "fixed", seed: 7, values: { "3:cfg": 5 }, negatives: {} },
    });
    appendJob(job);
    await runQueue();
    await settled();
    expect(listJobs().map((j) => [j.status, j.retried ?? false])).toEqual([
      ["failed", false],
      ["failed", true],
    ]);
    expect(seen.strip.filter((t) => t === "/free")).toHaveLength(1);
    const copy = listJobs()[1]!;
    expect(copy.id).not.toBe(job.id);
    expect(copy.overrides).toEqual(job.overrides);
    expect(copy.overrides).not.toBe(job.overrides);
    expect(job.error).toBe(
      "Sampler #3: Tried to allocate 2 GiB — GPU memory was freed and the job queued again once. If it fails again, choose a smaller Format or shorter Length.",
    );
    expect(seen.errors).toContain(job.error);
  });
});
