import { beforeEach, describe, expect, it } from "vitest";
import { makeJob, clearJobs } from "./job_fixtures.test_support";
import { retryAfterOom } from "./out_of_memory";
import { listJobs } from "./job_list";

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
    ["a cancelled job", { status: "cancelled" as const, error: "out of memory", outOfMemory: true }],
    ["a retried copy", { status: "failed" as const, error: "out of memory", outOfMemory: true, retried: true }],
    // The engine's words decide nothing: only its exception's kind does.
    ["another failure in the same words", { status: "failed" as const, error: "CUDA error: out of memory" }],
  ])("leaves %s alone", async (_, over) => {
    const { calls, deps: d } = deps();
    expect(await retryAfterOom(makeJob(over), d)).toBe(false);
    expect(calls).toEqual([]);
    expect(listJobs()).toEqual([]);
  });

  it("frees the engine's memory, waits, then queues the copy with a new id and no results", async () => {
    const { calls, deps: d } = deps();
    const job = makeJob({
      status: "failed",
      error: "out of memory",
      outOfMemory: true,
      elapsed: 9,
      result: undefined,
      seedUsed: 5,
    });
    expect(await retryAfterOom(job, d)).toBe(true);
    expect(calls).toEqual(["free", "wait 1500", "error out of memory"]);
    const copy = listJobs()[0]!;
    expect(copy).toMatchObject({ status: "pending", retried: true, prompt: job.prompt, preset: job.preset });
    expect(copy.id).toBeGreaterThan(job.id);
    expect(["error", "outOfMemory", "elapsed", "seedUsed", "started"].filter((k) => k in copy)).toEqual([]);
  });
});
