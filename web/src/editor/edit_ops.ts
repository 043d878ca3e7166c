// Pure edit operations: each takes a project, never changes it, and answers a new one (or throws
// with a text the page shows, the given project staying as it was).
import {
  clipAsset,
  clipEnd,
  copyProject,
  copyTracks,
  defaultGrade,
  defaultTransform,
  findClip,
  IMAGE_SECONDS,
  linkedClips,
  nextId,
  type AssetKind,
  type ClipGrade,
  type ClipTransform,
  type EditorAsset,
  type EditorClip,
  type EditorProject,
  type EditorTrack,
  type HdrTransfer,
  type TrackKind,
} from "./project";
import { HostFailure } from "../host/bridge";

type Placed = { track: EditorTrack; clip: EditorClip };

function copyClip(clip: EditorClip): EditorClip {
  return JSON.parse(JSON.stringify(clip)) as EditorClip;
}

function sortClips(track: EditorTrack): void {
  track.clips.sort((a, b) => a.start - b.start);
}

// Fades never outlast the clip they belong to.
function limitFades(clip: EditorClip): void {
  clip.fadeIn = Math.min(clip.fadeIn, clip.duration);
  clip.fadeOut = Math.min(clip.fadeOut, clip.duration);
}

function assertUnlocked(track: EditorTrack): void {
  if (track.locked) throw new HostFailure(`track ${track.name} is locked`, "refused");
}

/** The project copied for an edit of the clip and its linked clips (and `alsoTrack`): their tracks alone are new. */
function copyForGroup(project: EditorProject, clipId: string, alsoTrack?: string): EditorProject {
  const tracks = new Set(linkedClips(project, clipId).map(({ track }) => track.id));
  if (alsoTrack !== undefined) tracks.add(alsoTrack);
  return copyTracks(project, tracks);
}

function groupOf(project: EditorProject, clipId: string): Placed[] {
  const group = linkedClips(project, clipId);
  if (group.length === 0) throw new HostFailure("unknown clip", "not_found");
  return group;
}

function isStill(project: EditorProject, clip: EditorClip): boolean {
  return clipAsset(project, clip).kind === "image";
}

function finite(value: number, what: string): number {
  if (typeof value !== "number" || !Number.isFinite(value))
    throw new HostFailure(`${what} must be a number`, "invalid_input");
  return value;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Cuts the range [from, to) free on a track, leaving head and tail pieces of clips that stick out. */
export function clearRange(
  project: EditorProject,
  track: EditorTrack,
  from: number,
  to: number,
  keep: readonly string[],
): void {
  const kept: EditorClip[] = [];
  for (const clip of track.clips) {
    const end = clipEnd(clip);
    if (keep.includes(clip.id) || end <= from || clip.start >= to) {
      kept.push(clip);
      continue;
    }
    let leftHead = false;
    if (clip.start < from) {
      const head = copyClip(clip);
      head.duration = from - clip.start;
      limitFades(head);
      kept.push(head);
      leftHead = true;
    }
    if (end > to) {
      const tail = copyClip(clip);
      tail.start = to;
      tail.inPoint = clip.inPoint + Math.round((to - clip.start) * clip.speed);
      tail.duration = end - to;
      if (leftHead) {
        tail.id = nextId(project, "c");
        delete tail.linkId;
      }
      limitFades(tail);
      kept.push(tail);
    }
  }
  track.clips = kept;
  sortClips(track);
}

function insertClip(project: EditorProject, track: EditorTrack, clip: EditorClip, keep: readonly string[]): void {
  clearRange(project, track, clip.start, clipEnd(clip), keep);
  track.clips.push(clip);
  sortClips(track);
}

export function addAsset(
  project: EditorProject,
  path: string,
  name: string,
  kind: AssetKind,
  seconds: number,
  width: number,
  height: number,
  fps: number,
  hasAudio: boolean,
  transfer?: HdrTransfer,
): { project: EditorProject; assetId: string } {
  const next = copyProject(project);
  const length = kind === "image" ? IMAGE_SECONDS : seconds;
  const asset: EditorAsset = {
    path,
    name,
    kind,
    width,
    height,
    fps: Number.isFinite(fps) && fps > 0 ? fps : 24,
    hasAudio: hasAudio && kind !== "image",
    id: nextId(next, "a"),
    frames: Math.max(1, Math.round(length * next.fps) || 1),
    ...(transfer && kind === "video" ? { transfer } : {}),
  };
  next.assets.push(asset);
  return { project: next, assetId: asset.id };
}

function newClip(project: EditorProject, asset: EditorAsset, start: number, linkId: string | undefined): EditorClip {
  const clip: EditorClip = {
    id: nextId(project, "c"),
    assetId: asset.id,
    start,
    inPoint: 0,
    duration: asset.frames,
    speed: 1,
    volume: 1,
    fadeIn: 0,
    fadeOut: 0,
    grade: defaultGrade(),
    transform: defaultTransform(),
  };
  if (linkId !== undefined) clip.linkId = linkId;
  return clip;
}

/** No clip of the track lies in [from, to), so nothing there is cut. */
function freeOver(track: EditorTrack, from: number, to: number): boolean {
  return !track.clips.some((c) => from < clipEnd(c) && to > c.start);
}

/** A new empty track after the last one of its kind, named on from them ("V3", "A3"). */
function appendTrack(project: EditorProject, kind: TrackKind): EditorTrack {
  const same = project.tracks.filter((t) => t.kind === kind);
  const prefix = kind === "video" ? "V" : "A";
  const track: EditorTrack = {
    id: nextId(project, "t"),
    kind,
    name: `${prefix}${same.length + 1}`,
    muted: false,
    locked: false,
    clips: [],
  };
  const last = same.at(-1);
  project.tracks.splice(last ? project.tracks.indexOf(last) + 1 : project.tracks.length, 0, track);
  return track;
}

/**
 * The first unlocked track of the kind that is free over [from, to), or a new one when each is
 * taken; none when every track of the kind is locked.
 */
function freeTrack(project: EditorProject, kind: TrackKind, from: number, to: number): EditorTrack | undefined {
  const open = project.tracks.filter((t) => t.kind === kind && !t.locked);
  if (open.length === 0) return undefined;
  return open.find((t) => freeOver(t, from, to)) ?? appendTrack(project, kind);
}

/**
 * Places the clip on the track, over what is there; a video's sound goes on an audio track where it
 * replaces nothing, so placing a clip never takes another clip's sound.
 */
export function placeClip(
  project: EditorProject,
  trackId: string,
  assetId: string,
  frame: number,
  withAudio = true,
): { project: EditorProject; clipId: string } {
  const next = copyProject(project);
  const track = next.tracks.find((t) => t.id === trackId);
  const asset = next.assets.find((a) => a.id === assetId);
  if (!track || !asset) throw new HostFailure("unknown track or asset", "not_found");
  assertUnlocked(track);
  if ((track.kind === "audio") !== (asset.kind === "audio")) {
    throw new HostFailure(`a ${asset.kind} asset cannot go on a ${track.kind} track`, "unsupported");
  }
  const start = Math.max(0, Math.round(finite(frame, "frame")));
  const partner =
    track.kind === "video" && withAudio && asset.kind === "video" && asset.hasAudio
      ? freeTrack(next, "audio", start, start + asset.frames)
      : undefined;
  const linkId = partner ? nextId(next, "l") : undefined;
  const clip = newClip(next, asset, start, linkId);
  insertClip(next, track, clip, []);
  if (partner) insertClip(next, partner, newClip(next, asset, start, linkId), []);
  return { project: next, clipId: clip.id };
}

/**
 * A pool asset placed at a frame as a double click or a key does: picture and sound each on a track
 * where they replace nothing, a new track when every one is taken.
 */
export function placeOnFreeTrack(
  project: EditorProject,
  assetId: string,
  frame: number,
): { project: EditorProject; clipId: string } {
  const asset = project.assets.find((a) => a.id === assetId);
  if (!asset) throw new HostFailure("unknown asset", "not_found");
  const start = Math.max(0, Math.round(finite(frame, "frame")));
  const next = copyProject(project);
  const kind = asset.kind === "audio" ? "audio" : "video";
  const track = freeTrack(next, kind, start, start + asset.frames);
  if (!track) throw new HostFailure(`Every ${kind} track is locked: unlock one to place ${asset.name}.`, "refused");
  return placeClip(next, track.id, assetId, start);
}

export function moveClip(project: EditorProject, clipId: string, trackId: string, frame: number): EditorProject {
  const next = copyForGroup(project, clipId, trackId);
  const dragged = findClip(next, clipId);
  if (!dragged) throw new HostFailure("unknown clip", "not_found");
  const shift = Math.max(0, Math.round(finite(frame, "frame"))) - dragged.clip.start;
  const moves = groupOf(next, clipId).map(({ track, clip }) => {
    let destination = track;
    if (clip.id === clipId && trackId !== track.id) {
      const wanted = next.tracks.find((t) => t.id === trackId);
      if (!wanted) throw new HostFailure("unknown track", "not_found");
      if (wanted.kind !== track.kind)
        throw new HostFailure("a clip cannot change between video and audio tracks", "unsupported");
      destination = wanted;
    }
    assertUnlocked(destination);
    assertUnlocked(track);
    return { source: track, destination, clip };
  });
  const ids = moves.map((m) => m.clip.id);
  for (const { source, clip } of moves) source.clips = source.clips.filter((c) => c !== clip);
  for (const { destination, clip } of moves) {
    clip.start = Math.max(0, clip.start + shift);
    insertClip(next, destination, clip, ids);
  }
  return next;
}

/** Splits the clip and its linked clips at frame t; answers the very same project when nothing spans t. */
export function splitClip(project: EditorProject, clipId: string, frame: number): EditorProject {
  const t = Math.round(frame);
  const spans = (clip: EditorClip) => clip.start < t && t < clipEnd(clip);
  if (!linkedClips(project, clipId).some(({ clip }) => spans(clip))) return project;
  const next = copyForGroup(project, clipId);
  const pieces = linkedClips(next, clipId).filter(({ clip }) => spans(clip));
  const newLink = pieces.some(({ clip }) => clip.linkId !== undefined) ? nextId(next, "l") : undefined;
  for (const { track, clip } of pieces) {
    assertUnlocked(track);
    const right = copyClip(clip);
    right.id = nextId(next, "c");
    right.start = t;
    right.inPoint = clip.inPoint + Math.round((t - clip.start) * clip.speed);
    right.duration = clipEnd(clip) - t;
    right.fadeIn = 0;
    if (newLink === undefined) delete right.linkId;
    else right.linkId = newLink;
    limitFades(right);
    clip.duration = t - clip.start;
    clip.fadeOut = 0;
    limitFades(clip);
    track.clips.push(right);
    sortClips(track);
  }
  return next;
}

export function trimClip(project: EditorProject, clipId: string, edge: "start" | "end", frame: number): EditorProject {
  const next = copyForGroup(project, clipId);
  const wanted = Math.round(finite(frame, "frame"));
  for (const { track, clip } of groupOf(next, clipId)) {
    assertUnlocked(track);
    const still = isStill(next, clip);
    const index = track.clips.indexOf(clip);
    const before = track.clips[index - 1];
    const after = track.clips[index + 1];
    const end = clipEnd(clip);
    if (edge === "start") {
      let h = Math.max(wanted, before ? clipEnd(before) : 0);
      h = Math.min(h, end - 1);
      if (!still) h = Math.max(h, clip.start - Math.floor(clip.inPoint / clip.speed));
      clip.inPoint = Math.max(0, clip.inPoint + Math.round((h - clip.start) * clip.speed));
      clip.duration -= h - clip.start;
      clip.start = h;
    } else {
      let h = Math.min(wanted, after ? after.start : Infinity);
      if (!still) h = Math.min(h, clip.start + Math.floor((clipAsset(next, clip).frames - clip.inPoint) / clip.speed));
      h = Math.max(h, clip.start + 1);
      clip.duration = h - clip.start;
    }
    limitFades(clip);
  }
  return next;
}

export function deleteClip(project: EditorProject, clipId: string, ripple = false): EditorProject {
  const next = copyForGroup(project, clipId);
  for (const { track, clip } of groupOf(next, clipId)) {
    assertUnlocked(track);
    track.clips = track.clips.filter((c) => c !== clip);
    if (!ripple) continue;
    const end = clipEnd(clip);
    for (const other of track.clips) if (other.start >= end) other.start -= clip.duration;
  }
  return next;
}

export function setClipSpeed(project: EditorProject, clipId: string, speed: number): EditorProject {
  if (!(typeof speed === "number" && speed >= 0.1 && speed <= 8))
    throw new HostFailure("speed must be between 0.1 and 8", "invalid_input");
  const next = copyForGroup(project, clipId);
  for (const { track, clip } of groupOf(next, clipId)) {
    const covered = clip.duration * clip.speed;
    clip.speed = speed;
    let duration = Math.max(1, Math.round(covered / speed));
    if (!isStill(next, clip)) {
      duration = Math.min(duration, Math.floor((clipAsset(next, clip).frames - clip.inPoint) / speed));
    }
    clip.duration = Math.max(1, duration);
    limitFades(clip);
    clearRange(next, track, clip.start, clipEnd(clip), [clip.id]);
  }
  return next;
}

export interface ClipProps {
  volume?: number;
  fadeIn?: number;
  fadeOut?: number;
  grade?: Partial<ClipGrade>;
  transform?: Partial<ClipTransform>;
}

/** Changes one clip only (not its linked clips); grade and transform fields replace whole. */
export function setClipProps(project: EditorProject, clipId: string, props: ClipProps): EditorProject {
  const trackId = findClip(project, clipId)?.track.id;
  const next = copyTracks(project, new Set(trackId === undefined ? [] : [trackId]));
  const found = findClip(next, clipId);
  if (!found) throw new HostFailure("unknown clip", "not_found");
  const clip = found.clip;
  if (props.volume !== undefined) clip.volume = clamp(finite(props.volume, "volume"), 0, 2);
  if (props.fadeIn !== undefined) clip.fadeIn = clamp(Math.round(finite(props.fadeIn, "fade in")), 0, clip.duration);
  if (props.fadeOut !== undefined)
    clip.fadeOut = clamp(Math.round(finite(props.fadeOut, "fade out")), 0, clip.duration);
  const copied = JSON.parse(JSON.stringify({ grade: props.grade ?? {}, transform: props.transform ?? {} })) as {
    grade: Partial<ClipGrade>;
    transform: Partial<ClipTransform>;
  };
  clip.grade = { ...clip.grade, ...copied.grade };
  clip.transform = { ...clip.transform, ...copied.transform };
  return next;
}

export type TrackProps = Partial<Pick<EditorTrack, "name" | "muted" | "locked">>;

export function setTrackProps(project: EditorProject, trackId: string, fields: TrackProps): EditorProject {
  const next = copyTracks(project, new Set([trackId]));
  const track = next.tracks.find((t) => t.id === trackId);
  if (!track) throw new HostFailure("unknown track", "not_found");
  Object.assign(track, fields);
  return next;
}

export function addMarker(project: EditorProject, frame: number, label = ""): EditorProject {
  const next = copyProject(project);
  const marker = { id: nextId(next, "m"), frame: Math.max(0, Math.round(finite(frame, "frame"))), label };
  const at = next.markers.findIndex((m) => m.frame > marker.frame);
  next.markers.splice(at < 0 ? next.markers.length : at, 0, marker);
  return next;
}
