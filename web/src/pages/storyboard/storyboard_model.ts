// The storyboard's shots and runs, kept apart from the page so the order and counting rules can be tested.
import { ENGINE_LOST_TEXT } from "../../core/engine_lost_failure";
import type { OutputItem } from "../../host/bridge";
import { outputPath } from "../../jobs/result_choice";
import type { RenderJob } from "../../jobs/render_job";
import type { Preset } from "../../presets/preset_types";

export const SHOT_LENGTHS = ["Default", "3 s", "5 s", "8 s", "10 s"];

export type ShotStatus = "" | "queued" | "done" | "failed";

/** What a shot was rendered from, and its clip's full path. */
export interface ShotResult {
  path: string;
  preset: string;
  prompt: string;
  length: string;
  file: File | null;
}

export interface StoryboardShot {
  id: number;
  file: File | null;
  /** Object URL of the image; empty without one. */
  url: string;
  prompt: string;
  length: string;
  status: ShotStatus;
  jobId?: number;
  /** The clip of its last render, kept for a render again of the same board. */
  result?: ShotResult;
}

export interface StoryboardRun {
  name: string;
  total: number;
  /** Per shot in run order: the rendered clip's full path once it is there. */
  paths: (string | undefined)[];
  failed: number;
  /** A shot failed because the engine went away: the shots are sound, the engine was not. */
  engineLost: boolean;
  /** Per shot in run order: the id of the shot it was queued from (the list may change meanwhile). */
  shotIds: number[];
  /** Per shot in run order: what it was queued with, kept with its clip once rendered. */
  asked: Omit<ShotResult, "path">[];
}

export const shots: StoryboardShot[] = [];
const runs = new Map<string, StoryboardRun>();
let shotCounter = 0;
let runCounter = 0;

export function newShot(): StoryboardShot {
  shotCounter += 1;
  return { id: shotCounter, file: null, url: "", prompt: "", length: "5 s", status: "" };
}

/** Swaps the shot at `index` with its neighbour `step` away; nothing at either end. */
export function moveShot(index: number, step: -1 | 1): void {
  const other = index + step;
  if (index < 0 || other < 0 || other >= shots.length) return;
  [shots[index], shots[other]] = [shots[other]!, shots[index]!];
}

export const shotsToRender = (list: readonly StoryboardShot[]): StoryboardShot[] =>
  list.filter((s) => s.prompt.trim() !== "" || s.file !== null);

export const takesImage = (p: Preset): boolean => !!p.fields.image;

/** Why a press renders nothing, or null. */
export function renderRefusal(preset: Preset, chosen: readonly StoryboardShot[]): string | null {
  if (chosen.length === 0) return "Add at least one shot with a prompt.";
  if (takesImage(preset) && chosen.some((s) => s.file === null))
    return `${preset.label} needs an image for every shot.`;
  if (preset.fields.images.length > 1 || preset.fields.sequencer)
    return "This preset needs extra inputs; pick a single-image preset for storyboards.";
  return null;
}

const askedOf = (shot: StoryboardShot, preset: string): Omit<ShotResult, "path"> => ({
  preset,
  prompt: shot.prompt,
  length: shot.length,
  file: shot.file,
});

/** The clip a shot already has for what it asks now, else undefined: only that part of a board renders again. */
export function keptClip(shot: StoryboardShot, preset: string): string | undefined {
  const r = shot.result;
  if (!r || shot.status !== "done") return undefined;
  const same = r.preset === preset && r.prompt === shot.prompt && r.length === shot.length && r.file === shot.file;
  return same ? r.path : undefined;
}

/**
 * A fresh run record (its own counters, so a run again starts from nothing failed); the shots that
 * already have their clip for the same preset and inputs start rendered.
 */
export function startRun(
  name: string,
  chosen: readonly StoryboardShot[],
  preset: string,
): { id: string; run: StoryboardRun } {
  runCounter += 1;
  const run: StoryboardRun = {
    name: name.trim() || "Sequence",
    total: chosen.length,
    paths: chosen.map((s) => keptClip(s, preset)),
    failed: 0,
    engineLost: false,
    shotIds: chosen.map((s) => s.id),
    asked: chosen.map((s) => askedOf(s, preset)),
  };
  const id = String(runCounter);
  runs.set(id, run);
  return { id, run };
}

export type JoinStep =
  | { kind: "none" }
  | { kind: "wait"; status: string }
  | { kind: "failed"; status: string }
  | { kind: "join"; status: string; run: StoryboardRun };

const quoted = (name: string) => `"${name}"`;

/**
 * Books a finished or failed shot job into its run. `queue` is the job list, to see whether an
 * out-of-memory copy of a failed shot is still to come.
 */
export function bookShotJob(job: RenderJob, outputRoot: string, queue: readonly RenderJob[]): JoinStep {
  const link = job.board;
  const run = link ? runs.get(link.id) : undefined;
  if (!link || !run) return { kind: "none" };
  const shot = shots.find((s) => s.id === run.shotIds[link.index]);
  if (job.status === "done" && job.result) {
    const path = outputPath(outputRoot, job.result);
    run.paths[link.index] = path;
    if (shot) Object.assign(shot, { status: "done", result: { path, ...run.asked[link.index]! } });
  } else if (job.status === "failed") {
    const copyPending = queue.some(
      (j) =>
        j !== job && j.retried && j.board?.id === link.id && j.board.index === link.index && j.status === "pending",
    );
    if (copyPending) return { kind: "wait", status: progressText(run) };
    run.failed += 1;
    if (job.engineLost) run.engineLost = true;
    if (shot) shot.status = "failed";
  }
  return runStep(link.id, run);
}

/** Where a run stands: waiting for shots, ended with failures, or ready to join. */
export function runStep(id: string, run: StoryboardRun): JoinStep {
  const rendered = run.paths.filter((p) => p !== undefined).length;
  const status = progressText(run);
  if (rendered + run.failed < run.total) return { kind: "wait", status };
  if (run.failed > 0) {
    runs.delete(id);
    const advice = run.engineLost ? ENGINE_LOST_TEXT.storyboard : "Fix the failed shots and render again to join.";
    return { kind: "failed", status: `${status} ${advice}` };
  }
  runs.delete(id);
  return { kind: "join", status: `${quoted(run.name)}: joining ${run.total} shots…`, run };
}

function progressText(run: StoryboardRun): string {
  const rendered = run.paths.filter((p) => p !== undefined).length;
  const failed = run.failed > 0 ? `, ${run.failed} failed` : "";
  return `${quoted(run.name)}: ${rendered} of ${run.total} shots rendered${failed}.`;
}

/** The joined file's path as the output item it is: what follows the last "/output/". */
export function joinedItem(path: string): OutputItem {
  const at = path.lastIndexOf("/output/");
  const rel = at >= 0 ? path.slice(at + "/output/".length) : path;
  const cut = rel.lastIndexOf("/");
  return { filename: rel.slice(cut + 1), subfolder: cut >= 0 ? rel.slice(0, cut) : "", type: "output" };
}

export const readyText = (name: string, file: string) => `${quoted(name)} is ready: ${file}`;
