// What passes along the wires during a run, and what a run reports about each node.

export type NodeRunState = "idle" | "running" | "done" | "error";

export interface MediaValue {
  type: "media";
  /** Relative to the engine output folder. */
  name: string;
  video: boolean;
}

export type FusionValue = { type: "text"; text: string } | MediaValue;

export type OnNodeState = (id: string, state: NodeRunState, note: string) => void;
/** `path` is the file's full path, checked by the program to lie inside the output folder. */
export type OnNodeOutput = (id: string, value: MediaValue, path: string) => void;

const VIDEO_NAME = /\.(mp4|webm|mov|mkv)$/i;

export const mediaValue = (name: string, video = VIDEO_NAME.test(name)): MediaValue => ({ type: "media", name, video });
