// Where the keyboard goes among the timeline's clips, and what a screen reader calls each clip. The
// clips are one tab stop: the arrows with Alt go along a track and across to the tracks beside it.
import { clipEnd, clipsAt, type EditorClip, type EditorProject, type EditorTrack } from "../../editor/project";
import { timecode } from "./transport";

export type ClipDirection = "left" | "right" | "up" | "down";

/** Where a focused clip was, so the focus can land beside it once it is gone. */
export interface ClipPlace {
  trackId: string;
  start: number;
}

/** The clip Tab enters the clips at: the first under the playhead, else the first of the first track with any. */
export function entryClip(project: EditorProject, playhead: number): string | null {
  const under = clipsAt(project, playhead)[0];
  if (under) return under.clip.id;
  return project.tracks.find((t) => t.clips.length > 0)?.clips[0]?.id ?? null;
}

/** How far apart two clips lie in time: 0 when they overlap. */
function gap(a: EditorClip, b: EditorClip): number {
  return Math.max(0, a.start - clipEnd(b), b.start - clipEnd(a));
}

/** The clip nearest in time to `from` on a track; of two as near, the earlier. */
function nearestOn(track: EditorTrack, from: EditorClip): EditorClip | undefined {
  let best: EditorClip | undefined;
  for (const clip of track.clips) if (!best || gap(clip, from) < gap(best, from)) best = clip;
  return best;
}

/**
 * The clip the focus goes to from `clipId`: the previous or next on its track, or the nearest on the
 * closest track above or below that holds a clip. Null at an edge: the focus stays.
 */
export function neighbourClip(project: EditorProject, clipId: string, direction: ClipDirection): string | null {
  const row = project.tracks.findIndex((t) => t.clips.some((c) => c.id === clipId));
  const track = project.tracks[row];
  const at = track?.clips.findIndex((c) => c.id === clipId) ?? -1;
  const clip = track?.clips[at];
  if (!track || !clip) return null;
  if (direction === "left" || direction === "right")
    return track.clips[at + (direction === "left" ? -1 : 1)]?.id ?? null;
  const step = direction === "up" ? -1 : 1;
  for (let r = row + step; r >= 0 && r < project.tracks.length; r += step) {
    const near = nearestOn(project.tracks[r]!, clip);
    if (near) return near.id;
  }
  return null;
}

/** After the focused clip went (deleted), the next clip of its track, else the one before; null for none. */
export function clipBeside(project: EditorProject, place: ClipPlace): string | null {
  const clips = project.tracks.find((t) => t.id === place.trackId)?.clips ?? [];
  return (clips.find((c) => c.start >= place.start) ?? clips.at(-1))?.id ?? null;
}

/** "clip take3.mp4 on V1, 00:00:04:12 to 00:00:09:00, selected". */
export function clipLabel(name: string, track: EditorTrack, clip: EditorClip, fps: number, selected: boolean): string {
  const span = `${timecode(clip.start, fps)} to ${timecode(clipEnd(clip), fps)}`;
  return `clip ${name} on ${track.name}, ${span}${selected ? ", selected" : ""}`;
}
