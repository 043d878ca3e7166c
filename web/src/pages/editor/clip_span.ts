// Finding a track's clips in a stretch of the timeline by halving, so a draw costs what it shows and
// not what the track holds.
import { clipEnd, type EditorClip } from "../../editor/project";

/**
 * For each clip of a list in start order, the latest end of it and the clips before it. A project
 * shown is never changed in place (an edit makes a new one), so each list's reach is found once.
 */
const reaches = new WeakMap<readonly EditorClip[], number[]>();

function reachOf(clips: readonly EditorClip[]): number[] {
  let reach = reaches.get(clips);
  if (!reach) {
    let furthest = -Infinity;
    reach = clips.map((c) => (furthest = Math.max(furthest, clipEnd(c))));
    reaches.set(clips, reach);
  }
  return reach;
}

/**
 * The clips of a list in start order that reach into the stretch from `from` to `to` pixels (both
 * included) at `zoom` pixels a frame, in order.
 */
export function clipsInSpan(clips: readonly EditorClip[], zoom: number, from: number, to: number): EditorClip[] {
  const reach = reachOf(clips);
  // The first clip that may reach `from`: none before it ends that late, overlapping or not.
  let low = 0;
  let high = clips.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if ((reach[mid] ?? 0) * zoom < from) low = mid + 1;
    else high = mid;
  }
  const found: EditorClip[] = [];
  for (let i = low; i < clips.length; i++) {
    const clip = clips[i];
    if (!clip || clip.start * zoom > to) break;
    if (clipEnd(clip) * zoom >= from) found.push(clip);
  }
  return found;
}
