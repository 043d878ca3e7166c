// The four built-in presets of the standalone engine.
import { logLine } from "../core/app_log";
import type { UiNode } from "../engines/comfy/types";
import type { PresetsConfig } from "./presets_config";
import type { Family, Preset, PresetFields } from "./preset_types";

export const NATIVE_FOLDER = "Zorv Engine";

/** The standalone engine takes a fixed seed although these presets have no seed node. */
export const isNativePreset = (p: { id: string }) => p.id.startsWith("native:");

interface NativeSpec {
  label: string;
  still: boolean;
  image: boolean;
  family: Family;
  base: [number, number];
}

const NATIVE: NativeSpec[] = [
  { label: "Text to Image", still: true, image: false, family: "other", base: [1024, 1024] },
  { label: "Image to Image", still: true, image: true, family: "other", base: [1024, 1024] },
  { label: "Text to Video", still: false, image: false, family: "ltx", base: [768, 512] },
  { label: "Image to Video", still: false, image: true, family: "ltx", base: [768, 512] },
];

function nativePreset(spec: NativeSpec): Preset {
  const id = `native:${spec.label}`;
  const node: UiNode = { id: 1, type: "ZorvNative", title: spec.label };
  const fields: PresetFields = {
    images: spec.image ? [node] : [],
    videos: [],
    prompt: node,
    promptName: "text",
    size: [],
    sizeDrivers: [],
    frames: spec.still ? [] : [{ node, name: "length", unit: "frames" }],
    seeds: [],
    family: spec.family,
    still: spec.still,
    fps: 24,
    frameStep: 8,
    baseW: spec.base[0],
    baseH: spec.base[1],
  };
  if (spec.image) fields.image = node;
  return {
    id,
    folder: NATIVE_FOLDER,
    name: id,
    label: spec.label,
    rel: id,
    raw: { nodes: [], links: [] },
    workflow: { nodes: [], links: [] },
    pending: [],
    fields,
    sizes: {},
    controls: [],
    negatives: [],
  };
}

/** Fills the list with the built-in presets and points each mode's quick list at its own one. */
export function makeNativePresets(list: Preset[], config: PresetsConfig): void {
  list.splice(0, list.length, ...NATIVE.map(nativePreset));
  config.quick = Object.fromEntries(NATIVE.map((s) => [s.label, [`native:${s.label}`]]));
  logLine("standalone boot: native presets");
}
