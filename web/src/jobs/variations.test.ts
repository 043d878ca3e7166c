import { describe, expect, it } from "vitest";
import { makeJob, testFile } from "./job_fixtures.test_support";
import { variationJobs } from "./variations";

describe("4 variations", () => {
  it("copies the job four times with new ids and fixed random seeds, nothing of the old run", () => {
    const job = makeJob({
      status: "done",
      elapsed: 12,
      started: 5,
      seedUsed: 77,
      error: "x",
      retried: true,
      result: { filename: "a.png", subfolder: "", type: "output" },
      board: { id: "b", index: 1, total: 3, name: "Board" },
      file: testFile("src.png"),
    });
    job.overrides.seedMode = "fixed";
    job.overrides.seed = 10;
    const seeds = [0, 4294967295, 7, 123];
    const jobs = variationJobs(job, () => seeds.shift()!);
    expect(jobs.map((j) => j.overrides.seed)).toEqual([0, 4294967295, 7, 123]);
    expect(new Set(jobs.map((j) => j.id)).size).toBe(4);
    for (const copy of jobs) {
      expect(copy.id).not.toBe(job.id);
      expect(copy).toMatchObject({ status: "pending", prompt: job.prompt, file: job.file, provider: "native" });
      expect(copy.overrides.seedMode).toBe("fixed");
      for (const gone of ["error", "result", "elapsed", "started", "seedUsed", "board", "retried"])
        expect(copy).not.toHaveProperty(gone);
    }
    expect(job.overrides.seed).toBe(10);
  });

  it("draws seeds from the whole 32-bit range by default", () => {
    const seeds = variationJobs(makeJob()).map((j) => j.overrides.seed);
    for (const s of seeds) expect(Number.isInteger(s) && s >= 0 && s <= 2 ** 32 - 1).toBe(true);
  });
});
