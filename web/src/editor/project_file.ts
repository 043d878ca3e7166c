// The project's text form (".zorvedit" files and the autosave). Text from disk or storage is
// checked field by field before use, so nothing malformed reaches the edit operations or the
// export graph: a value of the wrong type or out of range is refused with a message naming it,
// and a few harmless faults (missing optional fields, an id counter too low, unsorted lists)
// are repaired and reported.
import {
  TIMELINE_HOURS,
  timelineFrameLimit,
  defaultGrade,
  defaultTransform,
  defaultWindow,
  type EditorAsset,
  type EditorClip,
  type EditorMarker,
  type EditorProject,
  type EditorTrack,
} from "./project";
import { jsonFaultPosition } from "../core/json_position";
import { lastPathPart, shownName } from "../core/path_name";
import { HostFailure } from "../host/bridge";

const PROJECT_KEYS = ["version", "name", "fps", "width", "height", "seq", "assets", "tracks", "markers"];
const ASSET_KEYS = ["path", "name", "kind", "width", "height", "fps", "hasAudio", "id", "frames", "transfer"];
const TRACK_KEYS = ["id", "kind", "name", "muted", "locked", "clips"];
const CLIP_KEYS = [
  "id",
  "assetId",
  "start",
  "inPoint",
  "duration",
  "speed",
  "volume",
  "fadeIn",
  "fadeOut",
  "grade",
  "transform",
  "linkId",
];
const GRADE_KEYS = Object.keys(defaultGrade());
const WINDOW_KEYS = Object.keys(defaultWindow());
const TRANSFORM_KEYS = Object.keys(defaultTransform());
const MARKER_KEYS = ["id", "frame", "label"];

type Json = Record<string, unknown>;

function ordered(value: unknown, keys: readonly string[]): Json {
  const source = value as Json;
  const out: Json = {};
  for (const key of keys) if (source[key] !== undefined) out[key] = source[key];
  for (const key of Object.keys(source)) if (!(key in out)) out[key] = source[key];
  return out;
}

/** How a text is laid out: a project file spaced for reading, an autosave as short as JSON goes. */
interface Layout {
  spaced: boolean;
  /** The track list left empty, as it stands in the project's text: where the tracks' texts go. */
  noTracks: string;
  open: string;
  between: string;
  close: string;
}

// In a spaced text the project's own keys are one deep, each after a line break and a space, and no
// text of a value holds a raw line break. In either, the track list is the first key named so, since
// only the project's own keys come before it.
const SPACED: Layout = { spaced: true, noTracks: '\n "tracks": []', open: "[\n  ", between: ",\n  ", close: "\n ]" };
const SHORT: Layout = { spaced: false, noTracks: '"tracks":[]', open: "[", between: ",", close: "]" };

// A spaced track's text is cut from a wrapper's that holds it as deep as the project does, so its
// lines are indented as they stand in the project's text.
const WRAPPER_BEFORE = '{\n "tracks": [\n  ';
const WRAPPER_AFTER = "\n ]\n}";

function trackText(t: EditorTrack, layout: Layout): string {
  const track = ordered(t, TRACK_KEYS);
  track.clips = t.clips.map((c) => {
    const clip = ordered(c, CLIP_KEYS);
    const grade = ordered(c.grade, GRADE_KEYS);
    if (c.grade.win) grade.win = ordered(c.grade.win, WINDOW_KEYS);
    clip.grade = grade;
    clip.transform = ordered(c.transform, TRANSFORM_KEYS);
    return clip;
  });
  if (!layout.spaced) return JSON.stringify(track);
  const text = JSON.stringify({ tracks: [track] }, null, 1);
  return text.slice(WRAPPER_BEFORE.length, text.length - WRAPPER_AFTER.length);
}

/**
 * Makes the texts of a project's versions one after another, keeping the last one's track texts: an
 * edit makes anew only the tracks it changes and hands on the others as they were, so a text costs the
 * tracks changed since. Only for projects never changed once made, as the edit operations make them.
 */
export class ProjectWriter {
  private tracks = new Map<EditorTrack, string>();
  private readonly layout: Layout;

  constructor(spaced = true) {
    this.layout = spaced ? SPACED : SHORT;
  }

  text(project: EditorProject): string {
    const layout = this.layout;
    const tree = ordered(project, PROJECT_KEYS);
    tree.assets = project.assets.map((a) => ordered(a, ASSET_KEYS));
    tree.markers = project.markers.map((m) => ordered(m, MARKER_KEYS));
    tree.tracks = [];
    const texts = project.tracks.map((track) => this.tracks.get(track) ?? trackText(track, layout));
    this.tracks = new Map(project.tracks.map((track, i) => [track, texts[i]!]));
    const rest = layout.spaced ? JSON.stringify(tree, null, 1) : JSON.stringify(tree);
    if (texts.length === 0) return rest;
    // Put together in one go: a text this long costs its length each time one is made.
    const at = rest.indexOf(layout.noTracks) + layout.noTracks.length - 2;
    const parts = [rest.slice(0, at), layout.open];
    texts.forEach((text, i) => parts.push(i === 0 ? "" : layout.between, text));
    parts.push(layout.close, rest.slice(at + 2));
    return parts.join("");
  }
}

export function serializeProject(project: EditorProject): string {
  return new ProjectWriter().text(project);
}

const NOT_A_PROJECT = "not an Zorv editor project";
// Wider than any picture ffmpeg's encoders take, so only a damaged file meets it.
const MAX_PICTURE_SIDE = 16384;

function isRecord(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads one record's fields, naming the record in every refusal. */
class FieldReader {
  constructor(
    private readonly record: Json,
    readonly where: string,
  ) {}

  fail(field: string, expected: string): never {
    throw new HostFailure(`${this.where}: ${field} must be ${expected}`, "invalid_input");
  }

  has(field: string): boolean {
    return this.record[field] !== undefined;
  }

  text(field: string, fallback?: string): string {
    const value = this.record[field];
    if (value === undefined && fallback !== undefined) return fallback;
    if (typeof value !== "string") this.fail(field, "a text");
    return value;
  }

  /** A file path; a NUL would cut it short where it reaches ffmpeg, which then reads another file. */
  path(field: string, fallback?: string): string {
    const value = this.text(field, fallback);
    if (value.includes("\0")) this.fail(field, "a path without NUL characters");
    return value;
  }

  id(field: string): string {
    const value = this.text(field);
    if (value === "") this.fail(field, "a non-empty text");
    return value;
  }

  flag(field: string, fallback: boolean): boolean {
    const value = this.record[field];
    if (value === undefined) return fallback;
    if (typeof value !== "boolean") this.fail(field, "true or false");
    return value;
  }

  number(field: string, fallback: number | undefined, low = -Infinity, high = Infinity): number {
    const value = this.record[field];
    if (value === undefined && fallback !== undefined) return fallback;
    const range = low === -Infinity && high === Infinity ? "a number" : describeRange("a number", low, high);
    if (typeof value !== "number" || !Number.isFinite(value) || value < low || value > high) this.fail(field, range);
    return value;
  }

  whole(field: string, fallback: number | undefined, low: number, high = Infinity): number {
    const value = this.record[field];
    if (value === undefined && fallback !== undefined) return fallback;
    if (typeof value !== "number" || !Number.isInteger(value) || value < low || value > high) {
      this.fail(field, describeRange("a whole number", low, high));
    }
    return value;
  }

  /** A frame position or length, within the longest timeline. */
  frames(field: string, fallback: number | undefined, low: number, limit: FrameLimit): number {
    const value = this.record[field];
    if (value === undefined && fallback !== undefined) return fallback;
    if (typeof value !== "number" || !Number.isInteger(value) || value < low || value > limit.frames) {
      this.fail(field, `${describeRange("a whole number", low, limit.frames)} (${limit.says})`);
    }
    return value;
  }

  choice<T extends string>(field: string, choices: readonly T[]): T {
    const value = this.record[field];
    if (typeof value !== "string" || !(choices as readonly string[]).includes(value)) {
      this.fail(field, choices.map((c) => `"${c}"`).join(" or "));
    }
    return value as T;
  }

  recordOf(field: string): FieldReader {
    const value = this.record[field];
    if (value === undefined) return new FieldReader({}, `${this.where} ${field}`);
    if (!isRecord(value)) this.fail(field, "a record");
    return new FieldReader(value, `${this.where} ${field}`);
  }

  list(field: string, optional: boolean): unknown[] {
    const value = this.record[field];
    if (value === undefined && optional) return [];
    if (!Array.isArray(value)) this.fail(field, "a list");
    return value;
  }

  numbers(field: string, length: number | undefined, fallback: number[]): number[] {
    const value = this.record[field];
    // A list of another length is replaced by the default wherever the grade is used.
    if (!Array.isArray(value) || (length !== undefined && value.length !== length)) return fallback;
    if (value.some((v) => typeof v !== "number" || !Number.isFinite(v))) this.fail(field, "a list of numbers");
    return value as number[];
  }

  extras(known: readonly string[], into: Json): void {
    for (const key of Object.keys(this.record)) if (!known.includes(key)) into[key] = this.record[key];
  }
}

/** The largest frame number a project at its frame rate may hold, and how a refusal says it. */
interface FrameLimit {
  frames: number;
  says: string;
}

function frameLimit(fps: number): FrameLimit {
  return { frames: timelineFrameLimit(fps), says: `${TIMELINE_HOURS} hours at ${fps} fps` };
}

function describeRange(what: string, low: number, high: number): string {
  if (high === Infinity) return `${what} of at least ${low}`;
  if (low === -Infinity) return `${what} of at most ${high}`;
  return `${what} between ${low} and ${high}`;
}

function readGrade(clip: FieldReader): EditorClip["grade"] {
  const g = clip.recordOf("grade");
  const d = defaultGrade();
  const w = g.recordOf("win");
  const curves = g.has("curves") ? readCurves(g) : d.curves;
  const grade: Json = {
    exposure: g.number("exposure", d.exposure),
    contrast: g.number("contrast", d.contrast),
    saturation: g.number("saturation", d.saturation),
    temperature: g.number("temperature", d.temperature),
    tint: g.number("tint", d.tint),
    gamma: g.number("gamma", d.gamma),
    lift: g.number("lift", d.lift),
    gain: g.number("gain", d.gain),
    hue: g.number("hue", d.hue),
    lift3: g.numbers("lift3", 3, d.lift3),
    gamma3: g.numbers("gamma3", 3, d.gamma3),
    gain3: g.numbers("gain3", 3, d.gain3),
    lut: g.path("lut", d.lut),
    win: {
      on: w.flag("on", d.win.on),
      x: w.number("x", d.win.x),
      y: w.number("y", d.win.y),
      rx: w.number("rx", d.win.rx),
      ry: w.number("ry", d.win.ry),
      soft: w.number("soft", d.win.soft),
      invert: w.flag("invert", d.win.invert),
    },
    curves,
  };
  g.extras(GRADE_KEYS, grade);
  return grade as unknown as EditorClip["grade"];
}

function readCurves(grade: FieldReader): EditorClip["grade"]["curves"] {
  const list = grade.list("curves", false);
  if (list.length !== 4) return defaultGrade().curves;
  const holder = new FieldReader(
    { master: list[0], red: list[1], green: list[2], blue: list[3] },
    `${grade.where} curves`,
  );
  const curve = (name: string) => {
    const points = holder.numbers(name, undefined, []);
    if (points.length < 2) holder.fail(name, "a list of at least two numbers");
    return points;
  };
  return [curve("master"), curve("red"), curve("green"), curve("blue")];
}

function readClip(
  value: unknown,
  index: number,
  track: string,
  assets: ReadonlySet<string>,
  limit: FrameLimit,
): EditorClip {
  if (!isRecord(value)) throw new HostFailure(`track ${track}: clip ${index + 1} must be a record`, "invalid_input");
  const id = new FieldReader(value, `track ${track} clip ${index + 1}`).id("id");
  const r = new FieldReader(value, `clip ${id}`);
  const assetId = r.text("assetId");
  if (!assets.has(assetId)) throw new HostFailure(`clip ${id} points at a missing asset`, "invalid_input");
  const duration = r.frames("duration", undefined, 1, limit);
  const start = r.frames("start", undefined, 0, limit);
  if (start + duration > limit.frames)
    throw new HostFailure(`clip ${id}: it ends after the ${limit.says}`, "invalid_input");
  const t = r.recordOf("transform");
  const d = defaultTransform();
  const clip: EditorClip = {
    id,
    assetId,
    start,
    inPoint: r.frames("inPoint", 0, 0, limit),
    duration,
    speed: r.number("speed", 1, 0.1, 8),
    volume: r.number("volume", 1, 0, 2),
    fadeIn: Math.min(duration, r.whole("fadeIn", 0, 0)),
    fadeOut: Math.min(duration, r.whole("fadeOut", 0, 0)),
    grade: readGrade(r),
    transform: {
      scale: t.number("scale", d.scale, 0.01, 100),
      x: t.number("x", d.x),
      y: t.number("y", d.y),
      opacity: t.number("opacity", d.opacity, 0, 1),
    },
  };
  if (r.has("linkId")) clip.linkId = r.id("linkId");
  const extra: Json = {};
  r.extras(CLIP_KEYS, extra);
  return Object.assign(clip, extra);
}

function readAsset(value: unknown, index: number, limit: FrameLimit): EditorAsset {
  if (!isRecord(value)) throw new HostFailure(`asset ${index + 1} must be a record`, "invalid_input");
  const id = new FieldReader(value, `asset ${index + 1}`).id("id");
  const r = new FieldReader(value, `asset ${id}`);
  const path = r.path("path");
  if (path === "") r.fail("path", "a non-empty text");
  return {
    path,
    name: r.text("name", shownName(lastPathPart(path))),
    kind: r.choice("kind", ["video", "image", "audio"] as const),
    width: r.whole("width", 0, 0, MAX_PICTURE_SIDE),
    height: r.whole("height", 0, 0, MAX_PICTURE_SIDE),
    fps: r.number("fps", 24, 0.001, 1000),
    hasAudio: r.flag("hasAudio", false),
    id,
    frames: r.frames("frames", undefined, 1, limit),
    ...(value.transfer === undefined ? {} : { transfer: r.choice("transfer", ["pq", "hlg"] as const) }),
  };
}

function readTrack(value: unknown, index: number, assets: ReadonlySet<string>, limit: FrameLimit): EditorTrack {
  if (!isRecord(value)) throw new HostFailure(`track ${index + 1} must be a record`, "invalid_input");
  const id = new FieldReader(value, `track ${index + 1}`).id("id");
  const r = new FieldReader(value, `track ${id}`);
  const clips = r.list("clips", true).map((c, i) => readClip(c, i, id, assets, limit));
  return {
    id,
    kind: r.choice("kind", ["video", "audio"] as const),
    name: r.text("name", id),
    muted: r.flag("muted", false),
    locked: r.flag("locked", false),
    clips: clips.sort((a, b) => a.start - b.start),
  };
}

function readMarker(value: unknown, index: number, limit: FrameLimit): EditorMarker {
  if (!isRecord(value)) throw new HostFailure(`marker ${index + 1} must be a record`, "invalid_input");
  const id = new FieldReader(value, `marker ${index + 1}`).id("id");
  const r = new FieldReader(value, `marker ${id}`);
  return { id, frame: r.frames("frame", undefined, 0, limit), label: r.text("label", "") };
}

function allIds(project: EditorProject): string[] {
  const ids: string[] = [];
  for (const a of project.assets) ids.push(a.id);
  for (const m of project.markers) ids.push(m.id);
  for (const t of project.tracks) {
    ids.push(t.id);
    for (const c of t.clips) ids.push(c.id);
  }
  return ids;
}

// Link ids are shared by the clips of a group, so they count for the counter but may repeat.
function linkIds(project: EditorProject): string[] {
  return project.tracks.flatMap((t) => t.clips.flatMap((c) => (c.linkId === undefined ? [] : [c.linkId])));
}

function parsedJson(text: string): unknown {
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  const json = text.startsWith("\uFEFF") ? text.slice(1) : text;
  try {
    return JSON.parse(json);
  } catch (e) {
    const where = jsonFaultPosition(json);
    throw new HostFailure(where ? `it is not JSON: it breaks off at ${where}` : "it is not JSON", "invalid_input", "", {
      cause: e,
    });
  }
}

/** Reads a project text; answers the checked project and what had to be repaired. */
export function readProject(text: string): { project: EditorProject; repairs: string[] } {
  const tree = parsedJson(text);
  if (!isRecord(tree) || tree.version !== 1 || !Array.isArray(tree.tracks) || !Array.isArray(tree.assets)) {
    throw new HostFailure(NOT_A_PROJECT, "invalid_input");
  }
  const r = new FieldReader(tree, "project");
  const fps = r.number("fps", undefined, 1, 1000);
  const limit = frameLimit(fps);
  const assets = (tree.assets as unknown[]).map((a, i) => readAsset(a, i, limit));
  const assetIds = new Set(assets.map((a) => a.id));
  const project: EditorProject = {
    version: 1,
    name: r.text("name", "Untitled"),
    fps,
    width: r.whole("width", undefined, 2, MAX_PICTURE_SIDE),
    height: r.whole("height", undefined, 2, MAX_PICTURE_SIDE),
    seq: r.whole("seq", 0, 0),
    assets,
    tracks: (tree.tracks as unknown[]).map((t, i) => readTrack(t, i, assetIds, limit)),
    markers: r
      .list("markers", true)
      .map((m, i) => readMarker(m, i, limit))
      .sort((a, b) => a.frame - b.frame),
  };
  const seen = new Set<string>();
  let highest = 0;
  for (const id of allIds(project)) {
    if (seen.has(id)) throw new HostFailure(`project: the id ${id} is used twice`, "invalid_input");
    seen.add(id);
    const counter = /^[atclm](\d+)$/.exec(id);
    if (counter) highest = Math.max(highest, Number(counter[1]));
  }
  for (const id of linkIds(project)) highest = Math.max(highest, Number(/^l(\d+)$/.exec(id)?.[1] ?? 0));
  const repairs: string[] = [];
  if (project.seq < highest) {
    repairs.push(`The id counter was raised from ${project.seq} to ${highest} so that new ids stay unique.`);
    project.seq = highest;
  }
  return { project, repairs };
}

export function parseProject(text: string): EditorProject {
  return readProject(text).project;
}
