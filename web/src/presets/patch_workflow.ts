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

export async function patchWorkflow(
  wf: WorkflowGraph,
  job: PatchJob,
  sourceName: string,
  extraNames: ReadonlyMap<string, string>,
  stillPaths: readonly string[],
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<void> {
  const { preset, overrides } = job;
  const f = preset.fields;
  // Preset nodes are found in the copy by id; a role whose node is gone is skipped.
  const inCopy = (id: NodeId | undefined) => (id === undefined ? undefined : findNode(wf, id));
  const write = async (id: NodeId | undefined, name: string, value: unknown) => {
    const target = inCopy(id);
    if (target) await setWidgetValue(target, name, value, lookup);
  };
  const useFile = (id: NodeId | undefined, stored: string) => {
    const target = inCopy(id);
    if (target) target.widgets_values = [stored, "image"];
  };

  for (const p of preset.pending) await write(p.node.id, p.name, p.value);
  if (sourceName !== "") {
    useFile(f.image?.id, sourceName);
    useFile(f.video?.id, sourceName);
  }
  for (const [id, name] of extraNames) useFile(id, name);
  if (f.multi && stillPaths.length > 0) {
    await write(f.multi.id, "image_paths", stillPaths.join("\n"));
    if (f.sequencer) await write(f.sequencer.id, "num_images", stillPaths.length);
  }
  if (f.prompt) await write(f.prompt.id, f.promptName, job.prompt);

  const size = job.smoke ? smokeSize(preset) : formatSize(preset, job.format);
  if (size) {
    for (const node of f.size) {
      await write(node.id, "width", size[0]);
      await write(node.id, "height", size[1]);
    }
    for (const d of f.sizeDrivers) await write(d.node.id, d.name, d.axis === "width" ? size[0] : size[1]);
  }
  const frames = job.smoke ? f.frameStep + 1 : lengthFrames(preset, job.length);
  if (frames !== null) {
    for (const x of f.frames)
      await write(x.node.id, x.name, x.unit === "frames" ? frames : round2((frames - 1) / f.fps));
  }
  // Live frames carry no film look; an empty choice would not be a valid film stock.
  if (f.film && job.film !== "") await write(f.film.id, "film_stock", job.film);
  for (const neg of preset.negatives) {
    const text = overrides.negatives[String(neg.id)];
    if (typeof text === "string") await write(neg.id, neg.widget, text);
  }
  for (const c of preset.controls) {
    if (c.key in overrides.values) await write(c.nodeId, c.name, overrides.values[c.key]);
  }
  if (job.live && size) {
    for (const node of wf.nodes.filter((n) => n.type === "ReferenceMultiLatent")) {
      await setWidgetValue(node, "resolution.megapixels", (size[0] * size[1]) / 1_000_000, lookup);
    }
  }

  const seed = overrides.seedMode === "fixed" ? overrides.seed : Math.floor(Math.random() * SEED_RANGE);
  job.seedUsed = seed;
  for (const s of f.seeds) await write(s.node.id, s.name, seed);

  const project = safeFolderName(job.project ?? "");
  const board = job.board
    ? `storyboards/${storyboardFileName(job.board.name)}/shot_${String(job.board.index + 1).padStart(2, "0")}`
    : "";
  if (project === "" && board === "") return;
  const root = [project === "" ? "" : `projects/${project}`, board].filter((p) => p !== "").join("/");
  for (const node of wf.nodes) {
    let old: unknown;
    try {
      // A saver that never saved its prefix runs with the type's default, which is what gets the folder.
      old =
        (await getWidgetValue(node, "filename_prefix", lookup)) ??
        (await widgetDefault(node, "filename_prefix", lookup));
    } catch {
      continue;
    }
    if (typeof old === "string")
      await setWidgetValue(node, "filename_prefix", newPrefix(old, root, !!job.board), lookup);
  }
}
