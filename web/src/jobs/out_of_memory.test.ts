import { beforeEach, describe, expect, it } from "vitest";
import { makeJob, clearJobs } from "./job_fixtures.test_support";
import { isOutOfMemory, retryAfterOom } from "./out_of_memory";
import { listJobs } from "./job_list";

describe("isOutOfMemory", () => {
  it.each([
    ["torch.OutOfMemoryError: CUDA out of memory. Tried to allocate 2 GiB", true],
    ["Allocation on device 0 would exceed allowed memory", true],
    ["CUDA ERROR: OUT OF MEMORY", true],
    ["outofmemory", true],
    ["VRAM ran out while decoding", false],
    ["", false],
  ])("%s → %s", (text, oom) => expect(isOutOfMemory(text)).toBe(oom));
});

describe("retryAfterOom", () => {
  const deps = () => {
    const calls: string[] = [];
    return {
      calls,
      deps: {
        freeEngineMemory: () => Promise.resolve(void calls.push("free")),
        wait: (ms: number) => Promise.resolve(void calls.push(`wait ${ms}`)),
        showError: (t: string) => void calls.push(`error ${t.slice(0, 13)}`),
      },
    };
  };
  beforeEach(clearJobs);

  it.each([
    ["a cancelled job", { status: "cancelled" as const, error: "out of memory" }],
    ["a retried copy", { status: "failed" as const, error: "out of memory", retried: true }],
    ["another failure", { status: "failed" as const, error: "Sampler exploded" }],
  ])("leaves %s alone", async (_, over) => {
    const { calls, deps: d } = deps();
    expect(await retryAfterOom(makeJob(over), d)).toBe(false);
    expect(calls).toEqual([]);
    expect(listJobs()).toEqual([]);
  });

  it("frees the engine's memory, waits, then queues the copy with a new id and no results", async () => {
    const { calls, deps: d } = deps();
    const job = makeJob({ status: "failed", error: "out of memory", elapsed: 9, result: undefined, seedUsed: 5 });
    expect(await retryAfterOom(job, d)).toBe(true);
    expect(calls).toEqual(["free", "wait 1500", "error out of memory"]);
    const copy = listJobs()[0]!;
    expect(copy).toMatchObject({ status: "pending", retried: true, prompt: job.prompt, preset: job.preset });
    expect(copy.id).toBeGreaterThan(job.id);
    expect(["error", "elapsed", "seedUsed", "started"].filter((k) => k in copy)).toEqual([]);
  });
});
