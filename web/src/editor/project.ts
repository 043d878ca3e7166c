// The editor's whole state as one plain tree that round-trips through JSON, and the read-only
// questions the page, the export and the colour tools ask of it.
import { HostFailure } from "../host/bridge";
import { pageFault } from "../core/page_fault";

export type AssetKind = "video" | "image" | "audio";
export type TrackKind = "video" | "audio";
export type Curve = number[];
export type Rgb = [number, number, number];

export interface PowerWindow {
  on: boolean;
  x: number;
  y: number;
  rx: number;
  ry: number;
  soft: number;
  invert: boolean;
}

export interface ClipGrade {
  exposure: number;
  contrast: number;
  saturation: number;
  temperature: number;
  tint: number;
  gamma: number;
  lift: number;
  gain: number;
  hue: number;
  lift3: Rgb;
  gamma3: Rgb;
  gain3: Rgb;
  lut: string;
  win: PowerWindow;
  curves: [Curve, Curve, Curve, Curve];
}

export interface ClipTransform {
  scale: number;
  x: number;
  y: number;
  opacity: number;
}

export interface EditorClip {
  id: string;
  assetId: string;
  start: number;
  inPoint: number;
  duration: number;
  speed: number;
  volume: number;
  fadeIn: number;
  fadeOut: number;
  grade: ClipGrade;
  transform: ClipTransform;
  linkId?: string;
}

export interface EditorTrack {
  id: string;
  kind: TrackKind;
  name: string;
  muted: boolean;
  locked: boolean;
  clips: EditorClip[];
}

/** How an HDR picture's levels are coded, as phones and cameras record it; an SDR one has none. */
export type HdrTransfer = "pq" | "hlg";

export interface EditorAsset {
  path: string;
  name: string;
  kind: AssetKind;
  width: number;
  height: number;
  fps: number;
  hasAudio: boolean;
  id: string;
  frames: number;
  transfer?: HdrTransfer;
}

export interface EditorMarker {
  id: string;
  frame: number;
  label: string;
}

export interface EditorProject {
  version: number;
  name: string;
  fps: number;
  width: number;
  height: number;
  seq: number;
  assets: EditorAsset[];
  tracks: EditorTrack[];
  markers: EditorMarker[];
}

export const IMAGE_SECONDS = 5;

/** The longest timeline a project holds; every position and length of a project lies within it. */
export const TIMELINE_HOURS = 12;

export function timelineFrameLimit(fps: number): number {
  return Math.floor(TIMELINE_HOURS * 3600 * fps);
}

/** Throws when the project reaches beyond the longest timeline, so it is never saved in a form it cannot be read back in. */
export function checkTimelineLength(project: EditorProject): void {
  if (timelineEnd(project) > timelineFrameLimit(project.fps)) {
    throw new HostFailure(`The timeline may be at most ${TIMELINE_HOURS} hours long.`, "too_large");
  }
}

export function defaultWindow(): PowerWindow {
  return { on: false, x: 0.5, y: 0.5, rx: 0.3, ry: 0.3, soft: 0.4, invert: false };
}

function defaultCurve(): Curve {
  return [0, 0.25, 0.5, 0.75, 1];
}

export function defaultGrade(): ClipGrade {
  return {
    exposure: 0,
    contrast: 1,
    saturation: 1,
    temperature: 0,
    tint: 0,
    gamma: 1,
    lift: 0,
    gain: 1,
    hue: 0,
    lift3: [0, 0, 0],
    gamma3: [1, 1, 1],
    gain3: [1, 1, 1],
    lut: "",
    win: defaultWindow(),
    curves: [defaultCurve(), defaultCurve(), defaultCurve(), defaultCurve()],
  };
}

export function defaultTransform(): ClipTransform {
  return { scale: 1, x: 0, y: 0, opacity: 1 };
}

/** Takes the next id of the shared counter; the copy passed in is changed. */
export function nextId(project: EditorProject, prefix: "a" | "t" | "c" | "l" | "m"): string {
  project.seq += 1;
  return prefix + String(project.seq);
}

/**
 * A copy an edit may change: the project, its lists, and each asset, track, clip and marker are new
 * objects. A clip's grade and transform are shared with the original, as no edit changes one in
 * place (an edit gives a clip a new one), so a copy costs the clips' count, not their grades' size.
 */
export function copyProject(project: EditorProject): EditorProject {
  return {
    ...project,
    assets: project.assets.map((a) => ({ ...a })),
    tracks: project.tracks.map((t) => ({ ...t, clips: t.clips.map((c) => ({ ...c })) })),
    markers: project.markers.map((m) => ({ ...m })),
  };
}

/**
 * A copy an edit may change in the named tracks only: the project, its track list, and those tracks
 * with their clips are new objects; every other track, and the assets and markers, are the original's,
 * which no edit changes once handed out. A drag's edit so costs the clips of the tracks it touches.
 */
export function copyTracks(project: EditorProject, trackIds: ReadonlySet<string>): EditorProject {
  return {
    ...project,
    tracks: project.tracks.map((t) => (trackIds.has(t.id) ? { ...t, clips: t.clips.map((c) => ({ ...c })) } : t)),
  };
}

export function newProject(name = "Untitled", fps = 24, width = 1920, height = 1080): EditorProject {
  const project: EditorProject = {
    version: 1,
    name,
    fps,
    width,
    height,
    seq: 0,
    assets: [],
    tracks: [],
    markers: [],
  };
  const tracks: [TrackKind, string][] = [
    ["video", "V1"],
    ["video", "V2"],
    ["audio", "A1"],
    ["audio", "A2"],
  ];
  for (const [kind, trackName] of tracks) {
    project.tracks.push({ id: nextId(project, "t"), kind, name: trackName, muted: false, locked: false, clips: [] });
  }
  return project;
}

export function clipEnd(clip: EditorClip): number {
  return clip.start + clip.duration;
}

export function timelineEnd(project: EditorProject): number {
  let end = 0;
  for (const track of project.tracks) for (const clip of track.clips) end = Math.max(end, clipEnd(clip));
  return end;
}

export function findClip(project: EditorProject, clipId: string): { track: EditorTrack; clip: EditorClip } | undefined {
  for (const track of project.tracks) {
    const clip = track.clips.find((c) => c.id === clipId);
    if (clip) return { track, clip };
  }
  return undefined;
}

export function clipAsset(project: EditorProject, clip: EditorClip): EditorAsset {
  const asset = project.assets.find((a) => a.id === clip.assetId);
  if (!asset) throw pageFault(`clip ${clip.id} points at a missing asset ${clip.assetId}`);
  return asset;
}

/** Every clip sharing the clip's link id, in track order then clip order. */
export function linkedClips(project: EditorProject, clipId: string): { track: EditorTrack; clip: EditorClip }[] {
  const found = findClip(project, clipId);
  if (!found) return [];
  const linkId = found.clip.linkId;
  if (linkId === undefined) return [found];
  const group: { track: EditorTrack; clip: EditorClip }[] = [];
  for (const track of project.tracks)
    for (const clip of track.clips) if (clip.linkId === linkId) group.push({ track, clip });
  return group;
}

export function clipsAt(project: EditorProject, frame: number): { track: EditorTrack; clip: EditorClip }[] {
  const hits: { track: EditorTrack; clip: EditorClip }[] = [];
  for (const track of project.tracks) {
    const clip = track.clips.find((c) => c.start <= frame && frame < clipEnd(c));
    if (clip) hits.push({ track, clip });
  }
  return hits;
}

export function snapPoints(project: EditorProject, leaveOut: readonly string[], playhead: number): number[] {
  const points = new Set<number>([0, playhead]);
  for (const track of project.tracks) {
    for (const clip of track.clips) {
      if (leaveOut.includes(clip.id)) continue;
      points.add(clip.start);
      points.add(clipEnd(clip));
    }
  }
  for (const marker of project.markers) points.add(marker.frame);
  return [...points].sort((a, b) => a - b);
}

export function snapFrame(value: number, points: readonly number[], tolerance: number): number {
  let best: number | undefined;
  for (const p of points) if (best === undefined || Math.abs(p - value) < Math.abs(best - value)) best = p;
  return best !== undefined && Math.abs(best - value) <= tolerance ? best : value;
}

export function sourceSeconds(project: EditorProject, clip: EditorClip, frame: number): number {
  return (clip.inPoint + (frame - clip.start) * clip.speed) / project.fps;
}

function isListOf(value: unknown, length: number): value is unknown[] {
  return Array.isArray(value) && value.length === length;
}

/** The default grade overlaid with whatever a stored (possibly older or partial) grade holds. */
export function normalizeGrade(stored: Partial<ClipGrade> | undefined): ClipGrade {
  const grade = { ...defaultGrade(), ...(stored ?? {}) };
  const defaults = defaultGrade();
  if (!isListOf(grade.curves, 4)) grade.curves = defaults.curves;
  if (!isListOf(grade.lift3, 3)) grade.lift3 = defaults.lift3;
  if (!isListOf(grade.gamma3, 3)) grade.gamma3 = defaults.gamma3;
  if (!isListOf(grade.gain3, 3)) grade.gain3 = defaults.gain3;
  grade.win = { ...defaultWindow(), ...((stored?.win as Partial<PowerWindow> | undefined) ?? {}) };
  return grade;
}

/** Neutral: equal to the default in every field except the window, and nothing extra. */
export function isNeutralGrade(grade: ClipGrade): boolean {
  const defaults = defaultGrade() as unknown as Record<string, unknown>;
  const fields = grade as unknown as Record<string, unknown>;
  for (const key of Object.keys(fields)) if (!(key in defaults)) return false;
  for (const key of Object.keys(defaults)) {
    if (key === "win") continue;
    if (JSON.stringify(fields[key]) !== JSON.stringify(defaults[key])) return false;
  }
  return true;
}
