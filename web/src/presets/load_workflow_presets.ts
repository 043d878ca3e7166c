// Builds the ComfyUI-mode preset list from the workflow files of the configured folders.
import { errorText } from "../core/error_text";
import { HostFailure, invoke, type WorkflowEntry } from "../host/bridge";
import { logLine } from "../core/app_log";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { type NodeInfoLookup, type UiWorkflow } from "../engines/comfy/types";
import { analyzeWorkflow } from "./analyze_workflow";
import { aspectSizes } from "./aspect_sizes";
import { addMissingLoaders, addMissingSavers } from "./complete_workflow";
import { exposedControls } from "./exposed_controls";
import { flattenSubgraphs } from "./flatten_subgraphs";
import { discoverNegativePrompts } from "./negative_prompts";
import { usesPaidCloudNodes } from "./paid_nodes";
import type { PresetsConfig } from "./presets_config";
import { refusedWorkflows, type RefusedWorkflow } from "./preset_list";
import type { Preset } from "./preset_types";
import { readWorkflowText } from "./workflow_shape";

export type LoadProgress = (index: number, count: number, name: string) => void;

/** "Zorv_video_Clip_Maker.json" reads "video Clip Maker" unless the configuration names it. */
export function presetLabel(fileName: string, labels: Record<string, string> | undefined): string {
  const configured = labels?.[fileName];
  if (configured !== undefined) return configured;
  return fileName
    .replace(/\.json$/, "")
    .replace(/^(Zorv_|video_)/, "")
    .replace(/_/g, " ");
}

/** "01 Image" is listed under "Image". */
export function folderHeading(folder: string): string {
  return folder.replace(/^\d+\s*/, "");
}

async function buildPreset(entry: WorkflowEntry, config: PresetsConfig, lookup: NodeInfoLookup): Promise<Preset> {
  const read = readWorkflowText(await invoke("read_workflow_rel", { rel: entry.rel }));
  if ("refusal" in read) throw new HostFailure(read.refusal, "invalid_input");
  const raw = read.tree as UiWorkflow;
  const { wf, pending } = flattenSubgraphs(raw);
  const paid = await usesPaidCloudNodes(wf, lookup);
  if (paid.length > 0) throw new HostFailure(`it uses paid cloud nodes: ${paid.join(", ")}`, "unsupported");
  await addMissingLoaders(wf, lookup);
  await addMissingSavers(wf, entry.name.replace(/\.json$/, ""), lookup);
  const fields = await analyzeWorkflow(wf, lookup);
  if (!fields.prompt && !fields.image && !fields.video) {
    throw new HostFailure("it has no prompt, picture or video input the studio can fill", "unsupported");
  }
  const skip = new Set(
    [
      fields.image?.id ?? -1,
      fields.prompt?.id ?? -1,
      ...fields.size.map((n) => n.id),
      ...fields.frames.map((f) => f.node.id),
    ].map(String),
  );
  return {
    id: entry.rel,
    rel: entry.rel,
    folder: folderHeading(entry.folder),
    name: entry.name,
    label: presetLabel(entry.name, config.labels),
    raw,
    workflow: wf,
    pending,
    fields,
    sizes: aspectSizes(fields),
    controls: await exposedControls(wf, skip, lookup),
    negatives: await discoverNegativePrompts(wf, fields.prompt, pending, lookup),
  };
}

// A command's refusal (a file too large) is said as it is; a fault of the analysis itself says nothing
// the user could mend, so its words go to the log only.
function refusalReason(e: unknown): string {
  if (e instanceof TypeError || e instanceof RangeError)
    return "the studio could not read it (the app log has the details)";
  return errorText(e);
}

export async function loadWorkflowPresets(
  list: Preset[],
  config: PresetsConfig,
  progress: LoadProgress,
  lookup: NodeInfoLookup = nodeInfoOrNone,
  refused: RefusedWorkflow[] = refusedWorkflows,
): Promise<void> {
  const entries = await invoke("list_workflows", { folders: config.folders ?? [] });
  list.length = 0;
  refused.length = 0;
  for (const [i, entry] of entries.entries()) {
    progress(i + 1, entries.length, entry.name);
    try {
      list.push(await buildPreset(entry, config, lookup));
    } catch (e) {
      logLine(`skip ${entry.rel}: ${errorText(e)}`);
      refused.push({ name: entry.name, folder: folderHeading(entry.folder), reason: refusalReason(e) });
    }
  }
  if (list.length === 0) throw new HostFailure("No usable workflows found.", "not_found");
}
