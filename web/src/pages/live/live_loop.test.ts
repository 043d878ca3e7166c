import { describe, expect, it } from "vitest";
import type { OutputItem } from "../../host/bridge";
import { makeJob } from "../../jobs/job_fixtures.test_support";
import type { RenderJob } from "../../jobs/render_job";
import { captureErrorText, NO_CAMERA, NO_SCREEN_CAPTURE, SCREEN_GESTURE } from "./capture_errors";
import {
  copyKeptFrame,
  frameRateText,
  LoopFailure,
  newRun,
  NO_PICTURE_TEXT,
  NO_PICTURE_TIMEOUT_MS,
  runLoop,
  type LoopDeps,
} from "./live_loop";

const temp = (filename: string): OutputItem => ({ filename, subfolder: "", type: "temp" });
const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

/** The name of the frame a Save would keep now. */
async function keptName(): Promise<string | undefined> {
  return (await copyKeptFrame((item) => Promise.resolve(item)))?.copied.filename;
}

/** A promise and the function that settles it, for a test to hold a step until it lets it go. */
function held<T>(): { promise: Promise<T>; release: (value: T) => void } {
  let release!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (release = resolve));
  return { promise, release };
}

/**
 * A fake page: a clock that waits move, and an engine that finishes each frame after `renderMs`
 * (or as `answer` says). Every wait yields, so other loops and the test run in between.
 */
function fakePage(
  answer: (job: RenderJob, n: number) => Partial<RenderJob> = (_j, n) => ({
    status: "done",
    result: temp(`f${n}.png`),
  }),
) {
  let clock = 0;
  const seen = {
    enqueued: [] as { run: string; job: RenderJob }[],
    discarded: [] as string[],
    kept: [] as number[],
    picture: true,
    overlapped: false,
  };
  const inFlight: { job: RenderJob; at: number; n: number }[] = [];
  const renderMs = 800;
  const busy = () => inFlight.some((f) => f.job.status === "running");
  const deps = (tag: string): LoopDeps => ({
    queueBusy: busy,
    hasPicture: () => seen.picture,
    grabFrame: () => Promise.resolve(new Blob(["png"])),
    makeJob: () => makeJob({ live: true, provider: "local" }),
    enqueue: (job) => {
      seen.overlapped ||= busy();
      seen.enqueued.push({ run: tag, job });
      job.status = "running";
      inFlight.push({ job, at: clock + renderMs, n: seen.enqueued.length });
    },
    dismiss: () => undefined,
    discard: (item) => {
      seen.discarded.push(item.filename);
      return Promise.resolve();
    },
    readyFrame: () => Promise.resolve(() => undefined),
    frameKept: (_job, seconds) => seen.kept.push(seconds),
    status: () => undefined,
    now: () => clock,
    wait: async (ms) => {
      clock += ms;
      for (const f of inFlight.splice(0)) {
        if (f.at <= clock && f.job.status === "running") Object.assign(f.job, answer(f.job, f.n));
        else inFlight.push(f);
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
    },
  });
  return { deps, seen };
}

describe("the live loop", () => {
  it("Stop then Start leaves one loop: the old one ends and throws its late frame away", async () => {
    const page = fakePage();
    const first = newRun();
    const old = runLoop(first, page.deps("old"));
    await new Promise((resolve) => setTimeout(resolve, 5));
    // Stop while the first frame renders, then Start again at once.
    const second = newRun();
    const current = runLoop(second, page.deps("new"));
    await old;
    for (let i = 0; i < 30 && page.seen.enqueued.length < 4; i++)
      await new Promise((resolve) => setTimeout(resolve, 5));
    newRun();
    await current;
    const runs = page.seen.enqueued.map((e) => e.run);
    expect(runs[0]).toBe("old");
    expect(runs.slice(1).every((r) => r === "new")).toBe(true);
    // Never two frames in flight: each enqueue comes after the previous frame settled.
    expect(page.seen.overlapped).toBe(false);
    const jobs = page.seen.enqueued.map((e) => e.job);
    // Frames that end after their loop stopped are kept nowhere (the first, and the last one here),
    // and each superseded kept frame goes too.
    const last = jobs.length;
    expect(page.seen.discarded).toEqual([
      "f1.png",
      ...Array.from({ length: last - 3 }, (_, i) => `f${i + 2}.png`),
      `f${last}.png`,
    ]);
    expect(await keptName()).toBe(`f${last - 1}.png`);
  });

  it("measures each frame, and discards the frame it supersedes", async () => {
    const page = fakePage();
    const run = newRun();
    const loop = runLoop(run, page.deps("one"));
    while (page.seen.kept.length < 2) await new Promise((resolve) => setTimeout(resolve, 1));
    newRun();
    await loop;
    expect(page.seen.kept[0]).toBeCloseTo(0.8, 5);
    expect(page.seen.discarded).toContain("f1.png");
    expect(frameRateText(0.8, 512)).toBe("AI frame rate: 1.25 fps · 0.80 s/frame · 512 × 512 · local only");
  });

  it("shows each frame as it keeps it, so a Stop while the older one is thrown away leaves on screen what Save keeps", async () => {
    const page = fakePage();
    const shown: RenderJob[] = [];
    const deps = page.deps("one");
    deps.frameKept = (job) => void shown.push(job);
    // Stop comes while the loop throws away the frame the second one superseded.
    deps.discard = (item) => Promise.resolve(void (item === shown[0]?.result && newRun()));
    await runLoop(newRun(), deps);
    expect(shown.map((j) => j.result?.filename)).toEqual(["f1.png", "f2.png"]);
    expect(await keptName()).toBe(shown.at(-1)?.result?.filename);
  });

  it("a Save's copy holds its frame's file: the frames that replace it meanwhile delete it only once every copy is done", async () => {
    const page = fakePage();
    const loop = runLoop(newRun(), page.deps("one"));
    while (page.seen.kept.length < 1) await tick();
    // What an earlier test kept went as f1 came.
    const discarded = () => page.seen.discarded.slice(1);
    const first = held<void>();
    const second = held<void>();
    const copies = [first, second].map((h) => copyKeptFrame((item) => h.promise.then(() => item)));
    while (page.seen.kept.length < 3) await tick();
    // f2 replaced f1 and was itself replaced by f3: f2 went, f1 waits for its copies.
    expect(discarded()).toEqual(["f2.png"]);
    first.release();
    expect((await copies[0])?.copied.filename).toBe("f1.png");
    expect(discarded()).toEqual(["f2.png"]);
    second.release();
    expect((await copies[1])?.job.result?.filename).toBe("f1.png");
    expect(discarded()).toEqual(["f2.png", "f1.png"]);
    newRun();
    await loop;
  });

  it("a frame whose picture is still being readied when Stop comes is shown nowhere and kept nowhere", async () => {
    const page = fakePage();
    const deps = page.deps("one");
    const ready = held<void>();
    const shows: string[] = [];
    deps.readyFrame = async (job) => {
      const show = () => void shows.push(job.result!.filename);
      if (shows.length === 0) return show;
      newRun(); // Stop
      await ready.promise;
      return show;
    };
    const loop = runLoop(newRun(), deps);
    while (page.seen.enqueued.length < 2 || page.seen.enqueued[1]!.job.status === "running") await tick();
    ready.release();
    await loop;
    expect(shows).toEqual(["f1.png"]);
    expect(page.seen.discarded.at(-1)).toBe("f2.png");
    expect(await keptName()).toBe("f1.png");
  });

  it("a failed frame ends the loop with its error, or a plain text without one", async () => {
    for (const [error, text] of [
      ["CUDA error", "CUDA error"],
      ["", "Live inference failed"],
    ]) {
      const page = fakePage(() => ({ status: "failed", error }));
      await expect(runLoop(newRun(), page.deps("x"))).rejects.toEqual(new LoopFailure(text));
    }
  });

  it("a source that never gives a picture ends with a message after the time-out", async () => {
    const page = fakePage();
    page.seen.picture = false;
    await expect(runLoop(newRun(), page.deps("x"))).rejects.toThrow(NO_PICTURE_TEXT);
    expect(page.seen.enqueued).toEqual([]);
    expect(NO_PICTURE_TIMEOUT_MS).toBeGreaterThan(0);
  });
});

describe("capture failures", () => {
  it("read as what the user can do about them", () => {
    const failure = (name: string) => Object.assign(new Error("x"), { name });
    const cases: [Parameters<typeof captureErrorText>[0], unknown, string][] = [
      ["camera", failure("OverconstrainedError"), NO_CAMERA],
      ["camera", failure("NotFoundError"), NO_CAMERA],
      ["camera", failure("NotAllowedError"), "Camera access was refused."],
      ["screen", failure("InvalidStateError"), SCREEN_GESTURE],
      ["screen", failure("OverconstrainedError"), NO_SCREEN_CAPTURE],
      ["screen", new Error("no media devices"), NO_SCREEN_CAPTURE],
      ["screen", failure("NotAllowedError"), "Screen sharing was refused or cancelled."],
    ];
    for (const [kind, e, text] of cases) expect(captureErrorText(kind, e)).toBe(text);
  });
});
