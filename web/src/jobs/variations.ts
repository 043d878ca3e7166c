// "4 variations": the last finished render again with four new fixed seeds.
import { requeueCopy, type RenderJob } from "./render_job";

export const VARIATION_COUNT = 4;

/** A whole number drawn uniformly from 0 to 2^32 − 1. */
export function randomSeed(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0]!;
}

export function variationJobs(job: RenderJob, draw: () => number = randomSeed): RenderJob[] {
  return Array.from({ length: VARIATION_COUNT }, () => {
    const copy = requeueCopy(job);
    delete copy.board;
    delete copy.retried;
    copy.overrides.seedMode = "fixed";
    copy.overrides.seed = draw();
    return copy;
  });
}
