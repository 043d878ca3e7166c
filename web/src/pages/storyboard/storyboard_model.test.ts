import { beforeEach, describe, expect, it } from "vitest";
import { builtIn, makeJob } from "../../jobs/job_fixtures.test_support";
import type { RenderJob } from "../../jobs/render_job";
import {
  bookShotJob,
  joinedItem,
  moveShot,
  newShot,
  renderRefusal,
  shots,
  shotsToRender,
  startRun,
  type StoryboardShot,
} from "./storyboard_model";
import { ENGINE_LOST_TEXT } from "../../core/engine_lost_failure";

const ROOT = "/data/output";

function shot(prompt: string, file: File | null = null): StoryboardShot {
  return { ...newShot(), prompt, file };
}

const PRESET = "Wan clip";

/** Queues the shots as a run and answers its jobs, as the page does: a shot that keeps its clip has none. */
function queueRun(name: string, list: StoryboardShot[]): RenderJob[] {
  const { id, run } = startRun(name, list, PRESET);
  return list.flatMap((s, index) => {
    if (run.paths[index] !== undefined) return [];
    s.status = "queued";
    const job = makeJob({ provider: undefined, board: { id, index, total: run.total, name: run.name } });
    s.jobId = job.id;
    return [job];
  });
}

const done = (job: RenderJob, file: string): RenderJob =>
  Object.assign(job, { status: "done", result: { filename: file, subfolder: "storyboards/Sequence", type: "output" } });
const failed = (job: RenderJob, error = "boom"): RenderJob => Object.assign(job, { status: "failed", error });
const lostWithEngine = (job: RenderJob): RenderJob =>
  Object.assign(failed(job, ENGINE_LOST_TEXT.comfy), { engineLost: true });

beforeEach(() => shots.splice(0));

describe("the storyboard's press", () => {
  it("refuses what cannot render, in the order the user meets it", () => {
    const text = builtIn("Text to Video");
    const image = builtIn("Image to Video");
    const two = { ...image, fields: { ...image.fields, images: [image.fields.image!, image.fields.image!] } };
    const cases: [typeof text, StoryboardShot[], string | null][] = [
      [text, [], "Add at least one shot with a prompt."],
      [image, [shot("a")], "Image to Video needs an image for every shot."],
      [
        two,
        [shot("a", new File([], "a.png"))],
        "This preset needs extra inputs; pick a single-image preset for storyboards.",
      ],
      [text, [shot("a")], null],
    ];
    for (const [preset, chosen, refusal] of cases) expect(renderRefusal(preset, chosen)).toBe(refusal);
  });

  it("leaves out shots without prompt or image, and a blank name runs as Sequence", () => {
    const list = [shot("  "), shot("a pier"), shot("", new File([], "b.png"))];
    expect(shotsToRender(list).map((s) => s.prompt)).toEqual(["a pier", ""]);
    expect(startRun("   ", list, PRESET).run.name).toBe("Sequence");
  });

  it("new shots count up from where the page left off, five seconds long", () => {
    const a = newShot();
    const b = newShot();
    expect(b.id).toBe(a.id + 1);
    expect([a.length, a.status]).toEqual(["5 s", ""]);
  });
});

describe("booking shot jobs into their run", () => {
  it("joins in run order although the list was reordered while it rendered", () => {
    const list = [shot("one"), shot("two"), shot("three")];
    shots.push(...list);
    const jobs = queueRun("Sequence", list);
    moveShot(0, 1);
    moveShot(2, -1);
    expect(bookShotJob(done(jobs[2]!, "shot_03.mp4"), ROOT, jobs).kind).toBe("wait");
    const second = bookShotJob(done(jobs[0]!, "shot_01.mp4"), ROOT, jobs);
    expect(second).toEqual({ kind: "wait", status: '"Sequence": 2 of 3 shots rendered.' });
    const last = bookShotJob(done(jobs[1]!, "shot_02.mp4"), ROOT, jobs);
    expect(last.kind).toBe("join");
    if (last.kind !== "join") return;
    expect(last.status).toBe('"Sequence": joining 3 shots…');
    expect(last.run.paths).toEqual(
      ["shot_01.mp4", "shot_02.mp4", "shot_03.mp4"].map((f) => `${ROOT}/storyboards/Sequence/${f}`),
    );
    expect(list.map((s) => s.status)).toEqual(["done", "done", "done"]);
    // A run joins once: a late repeat of a job finds no run.
    expect(bookShotJob(jobs[1]!, ROOT, jobs).kind).toBe("none");
  });

  it("a failed shot stops the join, and the next press counts its failures from nothing", () => {
    const list = [shot("one"), shot("two"), shot("three")];
    shots.push(...list);
    const first = queueRun("Sequence", list);
    bookShotJob(done(first[0]!, "a.mp4"), ROOT, first);
    bookShotJob(failed(first[1]!), ROOT, first);
    expect(bookShotJob(done(first[2]!, "c.mp4"), ROOT, first)).toEqual({
      kind: "failed",
      status: '"Sequence": 2 of 3 shots rendered, 1 failed. Fix the failed shots and render again to join.',
    });
    expect(list[1]!.status).toBe("failed");

    // Only the failed shot renders again; the others keep their clips.
    const again = queueRun("Sequence", list);
    expect(list.map((s) => s.status)).toEqual(["done", "queued", "done"]);
    expect(bookShotJob(done(again[0]!, "b.mp4"), ROOT, again)).toMatchObject({
      kind: "join",
      status: '"Sequence": joining 3 shots…',
    });
  });

  it("a shot whose out-of-memory copy is still queued is not failed; the copy's result counts for it", () => {
    const list = [shot("one"), shot("two")];
    shots.push(...list);
    const jobs = queueRun("Night", list);
    bookShotJob(done(jobs[0]!, "a.mp4"), ROOT, jobs);
    const copy: RenderJob = { ...jobs[1]!, id: 999, status: "pending", retried: true };
    const queue = [...jobs, copy];
    expect(bookShotJob(failed(jobs[1]!, "CUDA out of memory"), ROOT, queue)).toEqual({
      kind: "wait",
      status: '"Night": 1 of 2 shots rendered.',
    });
    expect(list[1]!.status).toBe("queued");
    expect(bookShotJob(done(copy, "b.mp4"), ROOT, queue).kind).toBe("join");
    expect(list[1]!.status).toBe("done");
  });

  it("a shot lost with the engine fails alone: the others render, and a new run of the board renders only it", () => {
    const list = [shot("one"), shot("two"), shot("three")];
    shots.push(...list);
    const run = queueRun("Harbour", list);
    bookShotJob(done(run[0]!, "a.mp4"), ROOT, run);
    expect(bookShotJob(lostWithEngine(run[1]!), ROOT, run)).toEqual({
      kind: "wait",
      status: '"Harbour": 1 of 3 shots rendered, 1 failed.',
    });
    expect(run[2]!.status).toBe("pending");
    expect(bookShotJob(done(run[2]!, "c.mp4"), ROOT, run)).toEqual({
      kind: "failed",
      status: `"Harbour": 2 of 3 shots rendered, 1 failed. ${ENGINE_LOST_TEXT.storyboard}`,
    });
    expect(list.map((s) => s.status)).toEqual(["done", "failed", "done"]);

    const kept = (preset: string) => startRun("Harbour", list, preset).run.paths.map((p) => p?.split("/").at(-1));
    expect(kept(PRESET)).toEqual(["a.mp4", undefined, "c.mp4"]);
    list[0]!.prompt = "one, at night";
    expect(kept(PRESET)).toEqual([undefined, undefined, "c.mp4"]);
    expect(kept("Another preset")).toEqual([undefined, undefined, undefined]);
  });

  it("a job without a storyboard link, or of an unknown run, changes nothing", () => {
    expect(bookShotJob(makeJob({ status: "done" }), ROOT, []).kind).toBe("none");
    const stray = makeJob({ status: "failed", board: { id: "no such run", index: 0, total: 1, name: "x" } });
    expect(bookShotJob(stray, ROOT, []).kind).toBe("none");
  });
});

describe("the joined clip", () => {
  it("is the output item after the last /output/ of the answer", () => {
    const cases: [string, { filename: string; subfolder: string }][] = [
      ["/data/output/storyboards/Sequence_01_17.mp4", { filename: "Sequence_01_17.mp4", subfolder: "storyboards" }],
      ["/home/me/output/storyboards/a\\b_1.mp4", { filename: "a\\b_1.mp4", subfolder: "storyboards" }],
      ["/x/output/y/output/storyboards/B.mp4", { filename: "B.mp4", subfolder: "storyboards" }],
    ];
    for (const [path, item] of cases) expect(joinedItem(path)).toEqual({ ...item, type: "output" });
  });
});
