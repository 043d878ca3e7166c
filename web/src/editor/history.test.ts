import { describe, expect, it } from "vitest";
import {
  addAsset,
  addMarker,
  deleteClip,
  moveClip,
  placeClip,
  setClipProps,
  setClipSpeed,
  setTrackProps,
  splitClip,
  trimClip,
} from "./edit_ops";
import { EditHistory, HISTORY_LIMIT } from "./history";
import { newProject, type EditorProject } from "./project";

describe("EditHistory", () => {
  it("undoes and redoes, and a push after an undo empties the redo list", () => {
    const [a, b, c, d] = [newProject("a"), newProject("b"), newProject("c"), newProject("d")];
    const h = new EditHistory(a);
    expect([h.canUndo, h.canRedo]).toEqual([false, false]);
    h.push(b);
    h.push(c);
    h.push(c);
    expect(h.past).toEqual([a, b]);
    expect(h.undo()).toBe(b);
    expect(h.undo()).toBe(a);
    expect(h.undo()).toBe(a);
    expect([h.canUndo, h.canRedo]).toEqual([false, true]);
    expect(h.redo()).toBe(b);
    h.push(d);
    expect([h.canRedo, h.redo()]).toEqual([false, d]);
    expect(h.past).toEqual([a, b]);
  });

  it("names the step an undo takes back and a redo does again, past the limit too", () => {
    const h = new EditHistory(newProject("a"));
    expect([h.undoStep, h.redoStep]).toEqual(["", ""]);
    h.push(newProject("b"), "move");
    h.push(newProject("c"), "split");
    expect(h.undoStep).toBe("split");
    h.undo();
    expect([h.undoStep, h.redoStep]).toEqual(["move", "split"]);
    h.undo();
    expect([h.undoStep, h.redoStep]).toEqual(["", "move"]);
    h.redo();
    h.push(newProject("d"), "delete");
    expect([h.undoStep, h.redoStep]).toEqual(["delete", ""]);
    for (let i = 0; i <= HISTORY_LIMIT; i++) h.push(newProject(`p${i}`), `step ${i}`);
    // The oldest project kept is the one "step 0" made; the step after it is the first to redo.
    while (h.canUndo) h.undo();
    expect([h.current.name, h.redoStep]).toEqual(["p0", "step 1"]);
  });

  it("keeps at most the last 200 earlier projects", () => {
    const first = newProject("first");
    const h = new EditHistory(first);
    const pushed = Array.from({ length: HISTORY_LIMIT + 1 }, (_, i) => newProject(`p${i}`));
    for (const p of pushed) h.push(p);
    expect(h.past.length).toBe(HISTORY_LIMIT);
    expect(h.past[0]).toBe(pushed[0]);
    expect(h.past).not.toContain(first);
  });
});

// Small deterministic generator so a failure names a sequence that can be replayed.
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function randomEdit(p: EditorProject, random: () => number): EditorProject {
  const pick = <T>(list: readonly T[]): T | undefined => list[Math.floor(random() * list.length)];
  const frame = Math.floor(random() * 300) - 20;
  const clip = pick(p.tracks.flatMap((t) => t.clips))?.id ?? "c0";
  const track = pick(p.tracks)?.id ?? "t1";
  const asset = pick(p.assets)?.id ?? "a0";
  const edits: (() => EditorProject)[] = [
    () => placeClip(p, track, asset, frame).project,
    () => placeClip(p, track, asset, frame).project,
    () => moveClip(p, clip, track, frame),
    () => splitClip(p, clip, frame),
    () => trimClip(p, clip, random() < 0.5 ? "start" : "end", frame),
    () => deleteClip(p, clip, random() < 0.5),
    () => setClipSpeed(p, clip, 0.05 + random() * 4),
    () => setClipProps(p, clip, { volume: random() * 3, fadeIn: frame / 4, grade: { exposure: random() } }),
    () => setTrackProps(p, track, { locked: random() < 0.2, muted: random() < 0.3 }),
    () => addMarker(p, frame, "m"),
  ];
  return (pick(edits) ?? edits[0]!)();
}

describe("a random edit sequence", () => {
  it.each([1, 7, 42])("undo walks back through every committed state exactly (seed %i)", (seed) => {
    const random = seeded(seed);
    let start = newProject();
    start = addAsset(start, "/m/a.mp4", "a.mp4", "video", 4, 1920, 1080, 24, true).project;
    start = addAsset(start, "/m/b.png", "b.png", "image", 0, 640, 480, 24, false).project;
    start = addAsset(start, "/m/c.wav", "c.wav", "audio", 3, 0, 0, 24, true).project;
    const history = new EditHistory(start);
    const states = [JSON.stringify(start)];
    for (let step = 0; step < 150; step++) {
      let next: EditorProject;
      try {
        next = randomEdit(history.current, random);
      } catch {
        continue;
      }
      if (next === history.current) continue;
      history.push(next);
      states.push(JSON.stringify(next));
      for (const track of next.tracks) {
        for (let i = 1; i < track.clips.length; i++) {
          const [before, clip] = [track.clips[i - 1]!, track.clips[i]!];
          expect(before.start + before.duration).toBeLessThanOrEqual(clip.start);
        }
      }
    }
    expect(states.length).toBeGreaterThan(60);
    for (let i = states.length - 1; i > 0; i--) {
      expect(JSON.stringify(history.current)).toBe(states[i]);
      history.undo();
    }
    expect(JSON.stringify(history.current)).toBe(states[0]);
    for (let i = 1; i < states.length; i++) expect(JSON.stringify(history.redo())).toBe(states[i]);
  });
});
