// Writes everything a job varies into its own copy of the preset's workflow, just before conversion.
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import type { NodeId, NodeInfoLookup, WorkflowGraph } from "../engines/comfy/types";
import { formatSize, lengthFrames } from "./aspect_sizes";
import { findNode } from "./graph";
import type { PresetOverrides } from "./preset_overrides";
import type { Preset } from "./preset_types";
import { safeFolderName, storyboardFileName } from "./safe_folder_name";
import { getWidgetValue, setWidgetValue, widgetDefault } from "./widget_access";

/** What patching reads from a queued job; it writes `seedUsed`. */
export interface PatchJob {
  preset: Preset;
  prompt: string;
  format: string;
  length: string;
  film: string;
  overrides: PresetOverrides;
  project?: string;
  board?: { name: string; index: number };
  live?: boolean;
  smoke?: boolean;
  seedUsed?: number;
}

const SEED_RANGE = 2 ** 48;

export function smokeSize(preset: Pick<Preset, "fields">): [number, number] {
  const u = preset.fields.family === "ltx" ? 64 : 32;
  return [6 * u, 4 * u];
}

const round2 = (x: number) => Math.round(x * 100) / 100;

function newPrefix(old: string, root: string, shot: boolean): string {
  if (shot) return root;
  const tail = old.slice(old.lastIndexOf("/") + 1);
  return `${root}/${tail || "zorv"}`;
}

/** Writes into the job's copy: preset nodes are found in it by id, and a role whose node is gone is skipped. */
class CopyWriter {
  constructor(
    readonly wf: WorkflowGraph,
    readonly lookup: NodeInfoLookup,
  ) {}

  async write(id: NodeId | undefined, name: string, value: unknown): Promise<void> {
    const target = id === undefined ? undefined : findNode(this.wf, id);
    if (target) await setWidgetValue(target, name, value, this.lookup);
  }

  useFile(id: NodeId | undefined, stored: string): void {
    const target = id === undefined ? undefined : findNode(this.wf, id);
    if (target) target.widgets_values = [stored, "image"];
  }
}

/** The preset's own pending values, the uploaded files, the stills and the prompt. */
async function patchInputs(
  w: CopyWriter,
  job: PatchJob,
  sourceName: string,
  extraNames: ReadonlyMap<string, string>,
  stillPaths: readonly string[],
): Promise<void> {
  const { preset } = job;
  const f = preset.fields;
  for (const p of preset.pending) await w.write(p.node.id, p.name, p.value);
  if (sourceName !== "") {
    w.useFile(f.image?.id, sourceName);
    w.useFile(f.video?.id, sourceName);
  }
  for (const [id, name] of extraNames) w.useFile(id, name);
  if (f.multi && stillPaths.length > 0) {
    await w.write(f.multi.id, "image_paths", stillPaths.join("\n"));
    if (f.sequencer) await w.write(f.sequencer.id, "num_images", stillPaths.length);
  }
  if (f.prompt) await w.write(f.prompt.id, f.promptName, job.prompt);
}

/** The Format's size and the Length's frames (the self-test's smallest of each); the size written, if any. */
async function patchSizeAndLength(w: CopyWriter, job: PatchJob): Promise<[number, number] | null> {
  const { preset } = job;
  const f = preset.fields;
  const size = job.smoke ? smokeSize(preset) : formatSize(preset, job.format);
  if (size) {
    for (const node of f.size) {
      await w.write(node.id, "width", size[0]);
      await w.write(node.id, "height", size[1]);
    }
    for (const d of f.sizeDrivers) await w.write(d.node.id, d.name, d.axis === "width" ? size[0] : size[1]);
  }
  const frames = job.smoke ? f.frameStep + 1 : lengthFrames(preset, job.length);
  if (frames !== null) {
    for (const x of f.frames)
      await w.write(x.node.id, x.name, x.unit === "frames" ? frames : round2((frames - 1) / f.fps));
  }
  return size;
}

/** The film look, the negative prompts and the Advanced values the user changed. */
async function patchChoices(w: CopyWriter, job: PatchJob): Promise<void> {
  const { preset, overrides } = job;
  const f = preset.fields;
  // Live frames carry no film look; an empty choice would not be a valid film stock.
  if (f.film && job.film !== "") await w.write(f.film.id, "film_stock", job.film);
  for (const neg of preset.negatives) {
    const text = overrides.negatives[String(neg.id)];
    if (typeof text === "string") await w.write(neg.id, neg.widget, text);
  }
  for (const c of preset.controls) {
    if (c.key in overrides.values) await w.write(c.nodeId, c.name, overrides.values[c.key]);
  }
}

async function patchLiveResolution(w: CopyWriter, size: [number, number]): Promise<void> {
  for (const node of w.wf.nodes.filter((n) => n.type === "ReferenceMultiLatent")) {
    await setWidgetValue(node, "resolution.megapixels", (size[0] * size[1]) / 1_000_000, w.lookup);
  }
}

async function patchSeed(w: CopyWriter, job: PatchJob): Promise<void> {
  const { overrides } = job;
  const seed = overrides.seedMode === "fixed" ? overrides.seed : Math.floor(Math.random() * SEED_RANGE);
  job.seedUsed = seed;
  for (const s of job.preset.fields.seeds) await w.write(s.node.id, s.name, seed);
}

/** The folder below the output folder that the job's files go to: its project, its storyboard shot. */
function saveFolder(job: PatchJob): string {
  const project = safeFolderName(job.project ?? "");
  const board = job.board
    ? `storyboards/${storyboardFileName(job.board.name)}/shot_${String(job.board.index + 1).padStart(2, "0")}`
    : "";
  return [project === "" ? "" : `projects/${project}`, board].filter((p) => p !== "").join("/");
}

async function patchSavePrefixes(w: CopyWriter, root: string, shot: boolean): Promise<void> {
  for (const node of w.wf.nodes) {
    let old: unknown;
    try {
      // A saver that never saved its prefix runs with the type's default, which is what gets the folder.
      old =
        (await getWidgetValue(node, "filename_prefix", w.lookup)) ??
        (await widgetDefault(node, "filename_prefix", w.lookup));
    } catch {
      continue;
    }
    if (typeof old === "string") await setWidgetValue(node, "filename_prefix", newPrefix(old, root, shot), w.lookup);
  }
}

export async function patchWorkflow(
  wf: WorkflowGraph,
  job: PatchJob,
  sourceName: string,
  extraNames: ReadonlyMap<string, string>,
  stillPaths: readonly string[],
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<void> {
  const w = new CopyWriter(wf, lookup);
  await patchInputs(w, job, sourceName, extraNames, stillPaths);
  const size = await patchSizeAndLength(w, job);
  await patchChoices(w, job);
  if (job.live && size) await patchLiveResolution(w, size);
  await patchSeed(w, job);
  const root = saveFolder(job);
  if (root !== "") await patchSavePrefixes(w, root, !!job.board);
}
