// Pure edit operations: each takes a project, never changes it, and answers a new one (or throws
// with a text the page shows, the given project staying as it was).
import {
  clip_asset,
  clip_end,
  copy_project,
  default_grade,
  default_transform,
  find_clip,
  IMAGE_SECONDS,
  linked_clips,
  next_id,
  type AssetKind,
  type ClipGrade,
  type ClipTransform,
  type EditorAsset,
  type EditorClip,
  type EditorProject,
  type EditorTrack,
} from "./project";

type Placed = { track: EditorTrack; clip: EditorClip };

function copy_clip(clip: EditorClip): EditorClip {
  return JSON.parse(JSON.stringify(clip)) as EditorClip;
}

function sort_clips(track: EditorTrack): void {
  track.clips.sort((a, b) => a.start - b.start);
}

// Fades never outlast the clip they belong to.
function limit_fades(clip: EditorClip): void {
  clip.fadeIn = Math.min(clip.fadeIn, clip.duration);
  clip.fadeOut = Math.min(clip.fadeOut, clip.duration);
}

function assert_unlocked(track: EditorTrack): void {
  if (track.locked) throw new Error(`track ${track.name} is locked`);
}

function group_of(project: EditorProject, clipId: string): Placed[] {
  const group = linked_clips(project, clipId);
  if (group.length === 0) throw new Error("unknown clip");
  return group;
}

function is_still(project: EditorProject, clip: EditorClip): boolean {
  return clip_asset(project, clip).kind === "image";
}

function finite(value: number, what: string): number {
  if (typeof value !== "number" || !Number.isFinite(value)) throw new Error(`${what} must be a number`);
  return value;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Cuts the range [from, to) free on a track, leaving head and tail pieces of clips that stick out. */
export function clear_range(
  project: EditorProject,
  track: EditorTrack,
  from: number,
  to: number,
  keep: readonly string[],
): void {
  const kept: EditorClip[] = [];
  for (const clip of track.clips) {
    const end = clip_end(clip);
    if (keep.includes(clip.id) || end <= from || clip.start >= to) {
      kept.push(clip);
      continue;
    }
    let leftHead = false;
    if (clip.start < from) {
      const head = copy_clip(clip);
      head.duration = from - clip.start;
      limit_fades(head);
      kept.push(head);
      leftHead = true;
    }
    if (end > to) {
      const tail = copy_clip(clip);
      tail.start = to;
      tail.inPoint = clip.inPoint + Math.round((to - clip.start) * clip.speed);
      tail.duration = end - to;
      if (leftHead) {
        tail.id = next_id(project, "c");
        delete tail.linkId;
      }
      limit_fades(tail);
      kept.push(tail);
    }
  }
  track.clips = kept;
  sort_clips(track);
}

function insert_clip(project: EditorProject, track: EditorTrack, clip: EditorClip, keep: readonly string[]): void {
  clear_range(project, track, clip.start, clip_end(clip), keep);
  track.clips.push(clip);
  sort_clips(track);
}

export function add_asset(
  project: EditorProject,
  path: string,
  name: string,
  kind: AssetKind,
  seconds: number,
  width: number,
  height: number,
  fps: number,
  hasAudio: boolean,
): { project: EditorProject; assetId: string } {
  const next = copy_project(project);
  const length = kind === "image" ? IMAGE_SECONDS : seconds;
  const asset: EditorAsset = {
    path,
    name,
    kind,
    width,
    height,
    fps: Number.isFinite(fps) && fps > 0 ? fps : 24,
    hasAudio: hasAudio && kind !== "image",
    id: next_id(next, "a"),
    frames: Math.max(1, Math.round(length * next.fps) || 1),
  };
  next.assets.push(asset);
  return { project: next, assetId: asset.id };
}

function new_clip(project: EditorProject, asset: EditorAsset, start: number, linkId: string | undefined): EditorClip {
  const clip: EditorClip = {
    id: next_id(project, "c"),
    assetId: asset.id,
    start,
    inPoint: 0,
    duration: asset.frames,
    speed: 1,
    volume: 1,
    fadeIn: 0,
    fadeOut: 0,
    grade: default_grade(),
    transform: default_transform(),
  };
  if (linkId !== undefined) clip.linkId = linkId;
  return clip;
}

export function place_clip(
  project: EditorProject,
  trackId: string,
  assetId: string,
  frame: number,
  withAudio = true,
): { project: EditorProject; clipId: string } {
  const next = copy_project(project);
  const track = next.tracks.find((t) => t.id === trackId);
  const asset = next.assets.find((a) => a.id === assetId);
  if (!track || !asset) throw new Error("unknown track or asset");
  assert_unlocked(track);
  if ((track.kind === "audio") !== (asset.kind === "audio")) {
    throw new Error(`a ${asset.kind} asset cannot go on a ${track.kind} track`);
  }
  const start = Math.max(0, Math.round(finite(frame, "frame")));
  const partner =
    track.kind === "video" && withAudio && asset.kind === "video" && asset.hasAudio
      ? next.tracks.find((t) => t.kind === "audio" && !t.locked)
      : undefined;
  const linkId = partner ? next_id(next, "l") : undefined;
  const clip = new_clip(next, asset, start, linkId);
  insert_clip(next, track, clip, []);
  if (partner) insert_clip(next, partner, new_clip(next, asset, start, linkId), []);
  return { project: next, clipId: clip.id };
}

export function move_clip(project: EditorProject, clipId: string, trackId: string, frame: number): EditorProject {
  const next = copy_project(project);
  const dragged = find_clip(next, clipId);
  if (!dragged) throw new Error("unknown clip");
  const shift = Math.max(0, Math.round(finite(frame, "frame"))) - dragged.clip.start;
  const moves = group_of(next, clipId).map(({ track, clip }) => {
    let destination = track;
    if (clip.id === clipId && trackId !== track.id) {
      const wanted = next.tracks.find((t) => t.id === trackId);
      if (!wanted) throw new Error("unknown track");
      if (wanted.kind !== track.kind) throw new Error("a clip cannot change between video and audio tracks");
      destination = wanted;
    }
    assert_unlocked(destination);
    assert_unlocked(track);
    return { source: track, destination, clip };
  });
  const ids = moves.map((m) => m.clip.id);
  for (const { source, clip } of moves) source.clips = source.clips.filter((c) => c !== clip);
  for (const { destination, clip } of moves) {
    clip.start = Math.max(0, clip.start + shift);
    insert_clip(next, destination, clip, ids);
  }
  return next;
}

/** Splits the clip and its linked clips at frame t; answers the very same project when nothing spans t. */
export function split_clip(project: EditorProject, clipId: string, frame: number): EditorProject {
  const t = Math.round(frame);
  const spans = (clip: EditorClip) => clip.start < t && t < clip_end(clip);
  if (!linked_clips(project, clipId).some(({ clip }) => spans(clip))) return project;
  const next = copy_project(project);
  const pieces = linked_clips(next, clipId).filter(({ clip }) => spans(clip));
  const newLink = pieces.some(({ clip }) => clip.linkId !== undefined) ? next_id(next, "l") : undefined;
  for (const { track, clip } of pieces) {
    assert_unlocked(track);
    const right = copy_clip(clip);
    right.id = next_id(next, "c");
    right.start = t;
    right.inPoint = clip.inPoint + Math.round((t - clip.start) * clip.speed);
    right.duration = clip_end(clip) - t;
    right.fadeIn = 0;
    if (newLink === undefined) delete right.linkId;
    else right.linkId = newLink;
    limit_fades(right);
    clip.duration = t - clip.start;
    clip.fadeOut = 0;
    limit_fades(clip);
    track.clips.push(right);
    sort_clips(track);
  }
  return next;
}

export function trim_clip(project: EditorProject, clipId: string, edge: "start" | "end", frame: number): EditorProject {
  const next = copy_project(project);
  const wanted = Math.round(finite(frame, "frame"));
  for (const { track, clip } of group_of(next, clipId)) {
    assert_unlocked(track);
    const still = is_still(next, clip);
    const index = track.clips.indexOf(clip);
    const before = track.clips[index - 1];
    const after = track.clips[index + 1];
    const end = clip_end(clip);
    if (edge === "start") {
      let h = Math.max(wanted, before ? clip_end(before) : 0);
      h = Math.min(h, end - 1);
      if (!still) h = Math.max(h, clip.start - Math.floor(clip.inPoint / clip.speed));
      clip.inPoint = Math.max(0, clip.inPoint + Math.round((h - clip.start) * clip.speed));
      clip.duration -= h - clip.start;
      clip.start = h;
    } else {
      let h = Math.min(wanted, after ? after.start : Infinity);
      if (!still) h = Math.min(h, clip.start + Math.floor((clip_asset(next, clip).frames - clip.inPoint) / clip.speed));
      h = Math.max(h, clip.start + 1);
      clip.duration = h - clip.start;
    }
    limit_fades(clip);
  }
  return next;
}

export function delete_clip(project: EditorProject, clipId: string, ripple = false): EditorProject {
  const next = copy_project(project);
  for (const { track, clip } of group_of(next, clipId)) {
    assert_unlocked(track);
    track.clips = track.clips.filter((c) => c !== clip);
    if (!ripple) continue;
    const end = clip_end(clip);
    for (const other of track.clips) if (other.start >= end) other.start -= clip.duration;
  }
  return next;
}

export function set_clip_speed(project: EditorProject, clipId: string, speed: number): EditorProject {
  if (!(typeof speed === "number" && speed >= 0.1 && speed <= 8)) throw new Error("speed must be between 0.1 and 8");
  const next = copy_project(project);
  for (const { track, clip } of group_of(next, clipId)) {
    const covered = clip.duration * clip.speed;
    clip.speed = speed;
    let duration = Math.max(1, Math.round(covered / speed));
    if (!is_still(next, clip)) {
      duration = Math.min(duration, Math.floor((clip_asset(next, clip).frames - clip.inPoint) / speed));
    }
    clip.duration = Math.max(1, duration);
    limit_fades(clip);
    clear_range(next, track, clip.start, clip_end(clip), [clip.id]);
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
export function set_clip_props(project: EditorProject, clipId: string, props: ClipProps): EditorProject {
  const next = copy_project(project);
  const found = find_clip(next, clipId);
  if (!found) throw new Error("unknown clip");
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

export function set_track_props(project: EditorProject, trackId: string, fields: TrackProps): EditorProject {
  const next = copy_project(project);
  const track = next.tracks.find((t) => t.id === trackId);
  if (!track) throw new Error("unknown track");
  Object.assign(track, fields);
  return next;
}

export function add_marker(project: EditorProject, frame: number, label = ""): EditorProject {
  const next = copy_project(project);
  const marker = { id: next_id(next, "m"), frame: Math.max(0, Math.round(finite(frame, "frame"))), label };
  const at = next.markers.findIndex((m) => m.frame > marker.frame);
  next.markers.splice(at < 0 ? next.markers.length : at, 0, marker);
  return next;
}
