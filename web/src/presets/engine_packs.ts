// Which custom node folders the engine loads in its Fast profile: those the presets need.
import { invoke } from "../host/bridge";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import type { NodeInfoLookup } from "../engines/comfy/types";
import type { Preset } from "./preset_types";

const BASE_TYPES = [
  "LoadImage",
  "SaveImage",
  "SaveVideo",
  "CreateVideo",
  "PreviewAny",
  "DownloadAndLoadFlorence2Model",
  "Florence2Run",
];
const BASE_PACKS = ["ComfyUI-GGUF", "gguf", "comfyui-gguf-loader", "comfyui-florence2"];
const CUSTOM_PREFIX = "custom_nodes.";

/**
 * The packs the presets need, each as the engine names its module: "custom_nodes." and then the folder's
 * whole name (dots kept) or a single-file pack's name without ".py".
 */
export async function enginePackModules(
  presets: readonly Preset[],
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<string[]> {
  const types = new Set([...BASE_TYPES, ...presets.flatMap((p) => p.workflow.nodes.map((n) => n.type))]);
  const packs = new Set(BASE_PACKS);
  for (const type of types) {
    const module = (await lookup(type))?.python_module;
    if (typeof module === "string" && module.length > CUSTOM_PREFIX.length && module.startsWith(CUSTOM_PREFIX))
      packs.add(module.slice(CUSTOM_PREFIX.length));
  }
  // Plain code-unit order: capitals before small letters.
  return [...packs].sort();
}

/**
 * The engine lets through the entries of its custom_nodes folder whose names are listed, compared exactly:
 * a pack module may be a folder of that name or the file "<name>.py", so both are listed.
 */
export function enginePackFolders(modules: readonly string[]): string[] {
  const names = new Set<string>();
  for (const module of modules) {
    names.add(module);
    if (!BASE_PACKS.includes(module)) names.add(`${module}.py`);
  }
  return [...names].sort();
}

export function enginePacksJson(packs: readonly string[], now: Date): string {
  const record = { generated: now.toISOString(), note: "Custom node folders the engine loads in Fast profile.", packs };
  return JSON.stringify(record, null, 2);
}

export function packsInfoText(count: number): string {
  return `${count} packs · applies on next engine start`;
}

/** Writes "engine-packs.json" and answers the text for the Settings info line. */
export async function computeEnginePacks(
  presets: readonly Preset[],
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<string> {
  const modules = await enginePackModules(presets, lookup);
  await invoke("write_engine_packs", { json: enginePacksJson(enginePackFolders(modules), new Date()) });
  return packsInfoText(modules.length);
}
