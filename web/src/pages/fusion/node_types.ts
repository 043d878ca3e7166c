// The node types of the graph: ports, parameters and looks. The page, the checks and a run all read
// this one table, in the order of the Add buttons.

export type PortKind = "text" | "media";

export interface PortSpec {
  id: string;
  label: string;
  kind: PortKind;
}

export type ParamSpec =
  | { id: string; label: string; editor: "area"; default: string }
  | { id: string; label: string; editor: "file"; default: string }
  | { id: string; label: string; editor: "select"; default: string; options: readonly (readonly [string, string])[] }
  | { id: string; label: string; editor: "number"; default: number; min: number; max: number; whole?: true };

export interface NodeTypeSpec {
  type: string;
  title: string;
  accent: string;
  inputs: readonly PortSpec[];
  /** The single output "out", absent for Output nodes. */
  output?: PortSpec;
  params: readonly ParamSpec[];
}

export const KIND_COLOURS: Record<PortKind, string> = { text: "#d6b77c", media: "#7aa7d6" };

export const GENERATE_MODELS = [
  ["flux3-klein", "FLUX Klein"],
  ["z-image-turbo", "Z-Image Turbo"],
  ["qwen-image", "Qwen Image"],
  ["ideogram-4", "Ideogram 4"],
  ["wan-2.2", "Wan 2.2 video"],
  ["ltx-2.5", "LTX 2.5 video + sound"],
] as const;

export const VIDEO_MODELS: ReadonlySet<string> = new Set(["wan-2.2", "ltx-2.5"]);

const media = (id: string, label: string): PortSpec => ({ id, label, kind: "media" });
const OUT_MEDIA = media("out", "media");

export const NODE_TYPES: readonly NodeTypeSpec[] = [
  {
    type: "prompt",
    title: "Prompt",
    accent: "#d6b77c",
    inputs: [],
    output: { id: "out", label: "text", kind: "text" },
    params: [{ id: "text", label: "Text", editor: "area", default: "a cinematic shot of a lighthouse in a storm" }],
  },
  {
    type: "source",
    title: "Source",
    accent: "#7aa7d6",
    inputs: [],
    output: OUT_MEDIA,
    params: [{ id: "file", label: "File in output folder", editor: "file", default: "" }],
  },
  {
    type: "generate",
    title: "Generate",
    accent: "#c98a5a",
    inputs: [{ id: "prompt", label: "prompt", kind: "text" }, media("ref", "reference")],
    output: OUT_MEDIA,
    params: [
      { id: "model", label: "Model", editor: "select", default: "flux3-klein", options: GENERATE_MODELS },
      {
        id: "quality",
        label: "Quality",
        editor: "select",
        default: "fast",
        options: [
          ["draft", "Draft"],
          ["fast", "Fast"],
          ["best", "Best"],
        ],
      },
      { id: "seed", label: "Seed (-1 random)", editor: "number", default: -1, min: -1, max: 2147483647, whole: true },
      { id: "frames", label: "Frames (video)", editor: "number", default: 49, min: 9, max: 241, whole: true },
      { id: "text", label: "Prompt if not wired", editor: "area", default: "" },
    ],
  },
  {
    type: "upscale",
    title: "RTX Upscale",
    accent: "#76c893",
    inputs: [media("in", "media")],
    output: OUT_MEDIA,
    params: [
      {
        id: "scale",
        label: "Scale",
        editor: "select",
        default: "2",
        options: [
          ["2", "2x"],
          ["3", "3x"],
          ["4", "4x"],
        ],
      },
    ],
  },
  {
    type: "interpolate",
    title: "Interpolate",
    accent: "#b48ead",
    inputs: [media("in", "video")],
    output: media("out", "video"),
    params: [
      {
        id: "factor",
        label: "Frame rate",
        editor: "select",
        default: "2",
        options: [
          ["2", "2x"],
          ["4", "4x"],
          ["8", "8x"],
        ],
      },
    ],
  },
  {
    type: "vision",
    title: "Vision",
    accent: "#8fbcbb",
    inputs: [media("in", "image")],
    output: media("out", "image"),
    params: [
      {
        id: "mode",
        label: "Tool",
        editor: "select",
        default: "cutout",
        options: [
          ["cutout", "Cut out (transparent)"],
          ["matte", "Subject matte"],
          ["depth", "Depth map"],
          ["normal", "Surface normals"],
        ],
      },
    ],
  },
  {
    type: "blur",
    title: "Blur",
    accent: "#88c0d0",
    inputs: [media("in", "media")],
    output: OUT_MEDIA,
    params: [{ id: "amount", label: "Radius (px)", editor: "number", default: 8, min: 0.1, max: 100 }],
  },
  {
    type: "grade",
    title: "Grade",
    accent: "#ebcb8b",
    inputs: [media("in", "media")],
    output: OUT_MEDIA,
    params: [
      { id: "exposure", label: "Exposure (stops)", editor: "number", default: 0, min: -3, max: 3 },
      { id: "contrast", label: "Contrast", editor: "number", default: 1, min: 0, max: 3 },
      { id: "saturation", label: "Saturation", editor: "number", default: 1, min: 0, max: 3 },
    ],
  },
  {
    type: "merge",
    title: "Merge",
    accent: "#a3be8c",
    inputs: [media("a", "background"), media("b", "foreground")],
    output: OUT_MEDIA,
    params: [{ id: "amount", label: "Foreground opacity", editor: "number", default: 1, min: 0, max: 1 }],
  },
  {
    type: "output",
    title: "Output",
    accent: "#e0c070",
    inputs: [media("in", "media")],
    params: [],
  },
];

const BY_TYPE = new Map(NODE_TYPES.map((t) => [t.type, t]));

export function nodeType(type: string): NodeTypeSpec | undefined {
  return BY_TYPE.get(type);
}

export function defaultParams(spec: NodeTypeSpec): Record<string, string | number> {
  return Object.fromEntries(spec.params.map((p) => [p.id, p.default]));
}
