// How the export reads a timeline so that its cost follows the timeline's length, not its clip
// count: each track becomes lanes of clips that never overlap (one concatenation each), and each
// source file is opened as few times as its clips allow, every opening read once, front to back.
import { clipEnd, type EditorAsset, type EditorClip } from "./project";

export interface Piece {
  clip: EditorClip;
  asset: EditorAsset;
  /** The stretch of the source the clip shows, in seconds of the opened input (after its seek). */
  from: number;
  to: number;
}

export interface Reader {
  asset: EditorAsset;
  /** Every piece of an input plays at one speed, so the input is retimed once for all of them. */
  speed: number;
  /** Where the input starts and how far it is read, in the source's seconds. */
  seek: number;
  until: number;
  pieces: Piece[];
  /** The timeline frame where the last piece ends. */
  busyUntil: number;
}

// Rounding in the seconds written must not make two pieces of one reader overlap.
const SLACK = 1e-6;

/**
 * A track's clips in lanes, each in start order without overlaps. A clip goes in the lowest lane
 * above every clip it overlaps, so a later clip still covers an earlier one where both show.
 */
export function trackLanes(clips: readonly EditorClip[]): EditorClip[][] {
  const lanes: EditorClip[][] = [];
  const laneEnds: number[] = [];
  for (const clip of [...clips].sort((a, b) => a.start - b.start)) {
    let lane = 0;
    laneEnds.forEach((end, i) => {
      if (end > clip.start) lane = i + 1;
    });
    if (lane === lanes.length) {
      lanes.push([]);
      laneEnds.push(0);
    }
    lanes[lane]?.push(clip);
    laneEnds[lane] = clipEnd(clip);
  }
  return lanes;
}

/**
 * Groups clips into inputs. A clip joins an input of its file and speed that is idle by the clip's
 * start and has not read past the clip's first frame, so an input's decoder only moves forward and its
 * frames are never held back for a clip shown later. A still's clips take turns at its looped
 * picture, one after the other.
 */
export function planReaders(clips: readonly { clip: EditorClip; asset: EditorAsset }[], fps: number): Reader[] {
  const readers: Reader[] = [];
  const ordered = [...clips].sort((a, b) => a.clip.start - b.clip.start);
  for (const { clip, asset } of ordered) {
    const still = asset.kind === "image";
    const from = still ? 0 : clip.inPoint / fps;
    const length = (clip.duration * (still ? 1 : clip.speed)) / fps;
    const speed = still ? 1 : clip.speed;
    const idle = readers.filter((r) => r.asset === asset && r.speed === speed && r.busyUntil <= clip.start);
    // The input that read furthest without passing this clip's start leaves the others for earlier stretches.
    const fits = idle.filter((r) => still || r.until <= from + SLACK).sort((a, b) => b.until - a.until);
    let reader = fits[0];
    if (!reader) {
      reader = { asset, speed, seek: from, until: from, pieces: [], busyUntil: 0 };
      readers.push(reader);
    }
    const start = still ? reader.until : from;
    reader.pieces.push({ clip, asset, from: start - reader.seek, to: start + length - reader.seek });
    reader.until = start + length;
    reader.busyUntil = clipEnd(clip);
  }
  return readers;
}
