// Reads a flattened workflow once and records where each part of a job belongs.
import { scalarText } from "../core/scalar_text";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import {
  isActive,
  normalizeLink,
  type NodeInfoLookup,
  type UiInput,
  type UiNode,
  type WorkflowGraph,
} from "../engines/comfy/types";
import { containsAny, findNode, hasStringInput, inputSpecs, linkedInput, linkedSource } from "./graph";
import { followStringSource, promptInputName } from "./prompt_lookup";
import type { Family, FrameInput, PresetFields, SizeDriver } from "./preset_types";
import { getWidgetValue } from "./widget_access";

export const FRAME_INPUT_NAMES = ["length", "num_frames", "frames", "frame_count", "video_length"] as const;

const FAMILY_TIMING: Record<Family, { fps: number; frameStep: number }> = {
  ltx: { fps: 25, frameStep: 8 },
  minimax: { fps: 24, frameStep: 4 },
  wan: { fps: 16, frameStep: 4 },
  other: { fps: 16, frameStep: 4 },
};

const MAIN_IMAGE_WORDS = ["input", "source", "first", "start", "front", "character", "image"];
const MAIN_VIDEO_WORDS = ["source", "input", "video a", "clip", "shot"];
const NEGATIVE_MARKERS = ["色调艳丽", "静态", "blurry", "worst quality", "low quality"];
const NOT_SIZE_NODES = ["Save", "Preview", "Crop", "Pad", "Compare", "Resize", "Scale"];
const VIDEO_OUTPUTS = ["SaveVideo", "VHS_VideoCombine", "CreateVideo", "SaveAnimated", "SaveWEBM"];
const MAX_DRIVER_HOPS = 6;
const MAX_CONDITIONING_HOPS = 8;

export function familyOf(wf: WorkflowGraph): Family {
  const types = wf.nodes.map((n) => n.type.toLowerCase());
  if (types.some((t) => t.includes("ltxv") || t.includes("ltx2"))) return "ltx";
  if (types.some((t) => t.includes("minimaxh3"))) return "minimax";
  if (types.some((t) => t.startsWith("wan"))) return "wan";
  return "other";
}

/** The primitive number node that sets an input, possibly through a math node or reroutes. */
function primitiveDriver(wf: WorkflowGraph, input: UiInput | undefined, hop = 0): UiNode | undefined {
  if (hop > MAX_DRIVER_HOPS) return undefined;
  const source = linkedSource(wf, input);
  if (!source) return undefined;
  if (source.type === "PrimitiveInt" || source.type === "PrimitiveFloat") return source;
  if (source.type !== "ComfyMathExpression" && source.type !== "Reroute") return undefined;
  for (const inner of source.inputs ?? []) {
    const driver = primitiveDriver(wf, inner, hop + 1);
    if (driver) return driver;
  }
  return undefined;
}

function mainFirst(nodes: UiNode[], words: string[]): UiNode[] {
  const main = nodes.find((n) => containsAny(n.title, words)) ?? nodes[0];
  return main ? [main, ...nodes.filter((n) => n !== main)] : [];
}

const positiveNumber = (v: unknown): v is number => typeof v === "number" && v > 0;

async function encoderText(node: UiNode, lookup: NodeInfoLookup): Promise<string> {
  const text = await getWidgetValue(node, "text", lookup);
  if (text !== undefined && text !== null) return scalarText(text);
  const wv = node.widgets_values;
  const first = Array.isArray(wv) ? wv[0] : undefined;
  return scalarText(first);
}

/** The sampler sides ("positive", "negative") an encoder's output reaches, through reroutes and conditioning nodes. */
function samplerSides(wf: WorkflowGraph, encoder: UiNode): Set<string> {
  const sides = new Set<string>();
  const links = wf.links.map(normalizeLink);
  const seen = new Set<string>();
  let front: UiNode[] = [encoder];
  for (let hop = 0; hop <= MAX_CONDITIONING_HOPS && front.length > 0; hop++) {
    const next: UiNode[] = [];
    for (const node of front) {
      if (seen.has(String(node.id))) continue;
      seen.add(String(node.id));
      for (const link of links.filter((l) => String(l[1]) === String(node.id))) {
        const target = findNode(wf, link[3]);
        const input = target?.inputs?.find((i) => i.link === link[0]);
        if (!target || !input) continue;
        if (input.name === "positive" || input.name === "negative") sides.add(input.name);
        else if (target.type === "Reroute" || (target.outputs ?? []).some((o) => o.type === "CONDITIONING"))
          next.push(target);
      }
    }
    front = next;
  }
  return sides;
}

async function choosePrompt(
  wf: WorkflowGraph,
  active: UiNode[],
  lookup: NodeInfoLookup,
): Promise<{ prompt?: UiNode; promptName: string }> {
  const encoders = active.filter((n) => n.type.toLowerCase().includes("textencode"));
  // Titles decide first; then the links (an encoder feeding only negative inputs is never the prompt);
  // the text of the encoders only when neither does.
  let taken = encoders.find((n) => containsAny(n.title, ["positive", "prompt"]) && !containsAny(n.title, ["negative"]));
  if (!taken) {
    const sides = new Map(encoders.map((n) => [n, samplerSides(wf, n)]));
    const candidates = encoders.filter((n) => {
      const reached = sides.get(n)!;
      return !containsAny(n.title, ["negative"]) && !(reached.has("negative") && !reached.has("positive"));
    });
    taken = candidates.find((n) => sides.get(n)!.has("positive"));
    if (!taken) {
      taken = candidates[0];
      if (candidates.length > 1) {
        for (const encoder of candidates) {
          if (!containsAny(await encoderText(encoder, lookup), NEGATIVE_MARKERS)) {
            taken = encoder;
            break;
          }
        }
      }
    }
  }
  if (taken) {
    const name = await promptInputName(taken, lookup);
    const source = await followStringSource(wf, taken, name, lookup);
    if (source) return { prompt: source.node, promptName: source.widget };
    if (linkedInput(taken, name)) {
      const primitive = active.find(
        (n) =>
          (n.type === "PrimitiveString" || n.type === "PrimitiveStringMultiline") &&
          containsAny(n.title, ["prompt", "positive"]) &&
          !containsAny(n.title, ["negative"]),
      );
      if (primitive) return { prompt: primitive, promptName: "value" };
    }
    return { prompt: taken, promptName: name };
  }
  for (const node of active) {
    if (!hasStringInput(await lookup(node.type), "prompt")) continue;
    const input = linkedInput(node, "prompt");
    if (!input) return { prompt: node, promptName: "prompt" };
    const origin = linkedSource(wf, input);
    const originInfo = origin ? await lookup(origin.type) : undefined;
    const widget = ["value", "text", "string"].find((w) => hasStringInput(originInfo, w));
    if (origin && widget) return { prompt: origin, promptName: widget };
  }
  return { promptName: "text" };
}

/** What the walk over the active nodes gathers: the size, length, seed and film-look inputs. */
interface NodeScan {
  size: UiNode[];
  sizeDrivers: SizeDriver[];
  frames: FrameInput[];
  seeds: PresetFields["seeds"];
  film?: UiNode;
  /** The first positive width and height read. */
  base: [number, number];
  /** A size or length input fed by something the page cannot set (not a widget, not a primitive number). */
  sizeLost: boolean;
  lengthLost: boolean;
}

const listed = (driver: UiNode, list: readonly { node: UiNode }[]) =>
  list.some((e) => String(e.node.id) === String(driver.id));

async function readBase(
  scan: NodeScan,
  [wNode, wName]: [UiNode, string],
  [hNode, hName]: [UiNode, string],
  lookup: NodeInfoLookup,
): Promise<void> {
  if (scan.base[0] !== 0) return;
  const w = await getWidgetValue(wNode, wName, lookup);
  const h = await getWidgetValue(hNode, hName, lookup);
  if (positiveNumber(w) && positiveNumber(h)) scan.base = [w, h];
}

/** A node with width and height: its own widgets, or the primitive numbers that drive both. */
async function scanSize(wf: WorkflowGraph, node: UiNode, lookup: NodeInfoLookup, scan: NodeScan): Promise<void> {
  const wIn = linkedInput(node, "width");
  const hIn = linkedInput(node, "height");
  if (!wIn && !hIn) {
    scan.size.push(node);
    await readBase(scan, [node, "width"], [node, "height"], lookup);
    return;
  }
  const dw = primitiveDriver(wf, wIn);
  const dh = primitiveDriver(wf, hIn);
  if (!dw || !dh) {
    scan.sizeLost = true;
    return;
  }
  if (!listed(dw, scan.sizeDrivers)) scan.sizeDrivers.push({ node: dw, name: "value", axis: "width" });
  if (!listed(dh, scan.sizeDrivers)) scan.sizeDrivers.push({ node: dh, name: "value", axis: "height" });
  await readBase(scan, [dw, "value"], [dh, "value"], lookup);
}

/** Each frame-count input of a node: its own widget, or the primitive number (frames or seconds) behind it. */
function scanFrames(wf: WorkflowGraph, node: UiNode, names: ReadonlySet<string>, scan: NodeScan): void {
  for (const name of FRAME_INPUT_NAMES) {
    if (!names.has(name)) continue;
    const input = linkedInput(node, name);
    if (!input) {
      scan.frames.push({ node, name, unit: "frames" });
      continue;
    }
    const driver = primitiveDriver(wf, input);
    if (!driver) scan.lengthLost = true;
    else if (!listed(driver, scan.frames)) {
      const seconds = driver.type === "PrimitiveFloat" || containsAny(driver.title, ["dur", "sec"]);
      scan.frames.push({ node: driver, name: "value", unit: seconds ? "seconds" : "frames" });
    }
  }
}

async function scanNodes(wf: WorkflowGraph, active: UiNode[], lookup: NodeInfoLookup): Promise<NodeScan> {
  const scan: NodeScan = {
    size: [],
    sizeDrivers: [],
    frames: [],
    seeds: [],
    base: [0, 0],
    sizeLost: false,
    lengthLost: false,
  };
  for (const node of active) {
    const info = await lookup(node.type);
    if (!info) continue;
    const names = new Set(inputSpecs(info).map(([name]) => name));
    if (names.has("width") && names.has("height") && !containsAny(node.type, NOT_SIZE_NODES))
      await scanSize(wf, node, lookup, scan);
    scanFrames(wf, node, names, scan);
    for (const name of ["seed", "noise_seed"]) if (names.has(name)) scan.seeds.push({ node, name });
    if (node.type === "DarkroomFilmStockColor") scan.film = node;
  }
  return scan;
}

/** A still: it saves or previews an image, has no video output, and is of no video family. */
function isStill(active: UiNode[], family: Family): boolean {
  return (
    active.some((n) => /\b(SaveImage|PreviewImage)\b/.test(n.type)) &&
    !active.some((n) => VIDEO_OUTPUTS.some((v) => n.type.includes(v))) &&
    family === "other"
  );
}

export async function analyzeWorkflow(
  wf: WorkflowGraph,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<PresetFields> {
  const family = familyOf(wf);
  const active = wf.nodes.filter(isActive);
  const ofType = (type: string) => active.filter((n) => n.type === type);
  const images = mainFirst(ofType("LoadImage"), MAIN_IMAGE_WORDS);
  const videos = mainFirst(ofType("LoadVideo"), MAIN_VIDEO_WORDS);
  const { prompt, promptName } = await choosePrompt(wf, active, lookup);
  const scan = await scanNodes(wf, active, lookup);
  const still = isStill(active, family);

  // A size or a length the page cannot set wholly is not set at all; a still has no length.
  const fields: PresetFields = {
    images,
    videos,
    promptName,
    size: scan.sizeLost ? [] : scan.size,
    sizeDrivers: scan.sizeLost ? [] : scan.sizeDrivers,
    frames: scan.lengthLost || still ? [] : scan.frames,
    seeds: scan.seeds,
    family,
    still,
    ...FAMILY_TIMING[family],
    baseW: scan.base[0],
    baseH: scan.base[1],
  };
  if (images[0]) fields.image = images[0];
  if (videos[0]) fields.video = videos[0];
  const multi = ofType("MultiImageLoader")[0];
  if (multi) fields.multi = multi;
  const sequencer = ofType("LTXSequencer")[0];
  if (sequencer) fields.sequencer = sequencer;
  if (prompt) fields.prompt = prompt;
  if (scan.film) fields.film = scan.film;
  return fields;
}
