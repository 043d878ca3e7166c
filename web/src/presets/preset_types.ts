// The preset record that the studio builds from each usable workflow.
import type { UiNode } from "../engines/comfy/types";
import type { FailureKind } from "../host/bridge";
import type { FlatWorkflow, PendingValue } from "./flatten_subgraphs";

export type Family = "ltx" | "minimax" | "wan" | "other";

export interface SizeDriver {
  node: UiNode;
  name: string;
  axis: "width" | "height";
}

export interface FrameInput {
  node: UiNode;
  name: string;
  unit: "frames" | "seconds";
}

export interface SeedInput {
  node: UiNode;
  name: string;
}

/** Where each part of a job goes; every node is a node of the preset's `workflow`. */
export interface PresetFields {
  images: UiNode[];
  image?: UiNode;
  videos: UiNode[];
  video?: UiNode;
  multi?: UiNode;
  sequencer?: UiNode;
  prompt?: UiNode;
  promptName: string;
  size: UiNode[];
  sizeDrivers: SizeDriver[];
  frames: FrameInput[];
  seeds: SeedInput[];
  family: Family;
  still: boolean;
  fps: number;
  frameStep: number;
  baseW: number;
  baseH: number;
  film?: UiNode;
}

export interface ExposedControl {
  key: string;
  nodeId: UiNode["id"];
  name: string;
  label: string;
  kind: "combo" | "int" | "float" | "bool";
  options?: unknown[];
  min?: number;
  max?: number;
  step?: number;
  value: unknown;
}

export interface NegativePrompt {
  id: UiNode["id"];
  label: string;
  text: string;
  widget: string;
}

export interface PresetIssue {
  node: string;
  problem: string;
  /** "not_found" when the engine lacks what the node names (a model, a file). */
  kind?: FailureKind;
}

export type AspectName = "16:9" | "9:16" | "1:1" | "4:5" | "2.39:1";

export interface Preset {
  id: string;
  folder: string;
  name: string;
  label: string;
  rel: string;
  raw: unknown;
  workflow: FlatWorkflow;
  pending: PendingValue[];
  fields: PresetFields;
  sizes: Partial<Record<string, [number, number]>>;
  controls: ExposedControl[];
  negatives: NegativePrompt[];
  issues?: PresetIssue[];
}
