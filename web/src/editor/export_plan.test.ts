import { describe, expect, it } from "vitest";
import { planReaders, trackLanes } from "./export_plan";
import { defaultGrade, defaultTransform, type EditorAsset, type EditorClip } from "./project";

function clip(id: string, start: number, duration: number, inPoint = 0, speed = 1): EditorClip {
  return {
    id,
    assetId: "a1",
    start,
    duration,
    inPoint,
    speed,
    volume: 1,
    fadeIn: 0,
    fadeOut: 0,
    grade: defaultGrade(),
    transform: defaultTransform(),
  };
}

function asset(kind: EditorAsset["kind"]): EditorAsset {
  return { id: kind, path: `/m/${kind}`, name: kind, kind, width: 8, height: 8, fps: 24, hasAudio: true, frames: 2400 };
}

describe("trackLanes", () => {
  it.each([
    ["clips end to end share one lane", [clip("a", 0, 10), clip("b", 10, 10)], [["a", "b"]]],
    ["a clip inside another goes above it", [clip("a", 0, 10), clip("b", 2, 2), clip("c", 5, 3)], [["a"], ["b", "c"]]],
    // c starts after b, so it covers b where they meet, although a's lane is free again by then.
    [
      "a later clip lies above every clip it overlaps",
      [clip("c", 10, 10), clip("a", 0, 10), clip("b", 5, 10)],
      [["a"], ["b"], ["c"]],
    ],
  ])("%s", (_, clips, lanes) => {
    expect(trackLanes(clips).map((lane) => lane.map((c) => c.id))).toEqual(lanes);
  });
});

describe("planReaders", () => {
  const video = asset("video");
  const plan = (clips: EditorClip[], kind: EditorAsset = video) =>
    planReaders(
      clips.map((c) => ({ clip: c, asset: kind })),
      24,
    ).map((r) => ({ seek: r.seek, until: r.until, pieces: r.pieces.map((p) => [p.clip.id, p.from, p.to]) }));

  it("reads pieces cut forward from one file through one input, each from where the input seeked", () => {
    expect(plan([clip("a", 0, 24, 48), clip("b", 24, 12, 96), clip("c", 48, 24, 240)])).toEqual([
      {
        seek: 2,
        until: 11,
        pieces: [
          ["a", 0, 1],
          ["b", 2, 2.5],
          ["c", 8, 9],
        ],
      },
    ]);
  });

  it("reads a sped-up piece through an input of its own speed", () => {
    // b plays at double speed: 12 frames cover 1 s of the source.
    const readers = plan([clip("a", 0, 24, 0), clip("b", 24, 12, 96, 2), clip("c", 48, 24, 240)]);
    expect(readers.map((r) => r.pieces)).toEqual([
      [
        ["a", 0, 1],
        ["c", 10, 11],
      ],
      [["b", 0, 1]],
    ]);
  });

  it("opens the file again for a piece before what was read, and for two pieces shown at once", () => {
    const backwards = plan([clip("a", 0, 24, 240), clip("b", 24, 24, 0)]);
    expect(backwards.map((r) => r.pieces.map((p) => p[0]))).toEqual([["a"], ["b"]]);
    const together = plan([clip("a", 0, 24, 0), clip("b", 12, 24, 480)]);
    expect(together.map((r) => r.pieces.map((p) => p[0]))).toEqual([["a"], ["b"]]);
  });

  it("gives a piece to the input that read furthest without passing it", () => {
    const readers = plan([clip("a", 0, 24, 0), clip("b", 0, 24, 480), clip("c", 48, 24, 600)]);
    expect(readers.map((r) => r.pieces.map((p) => p[0]))).toEqual([["a"], ["b", "c"]]);
  });

  it("lets a still's clips take turns at one looped input, whatever their in points", () => {
    expect(plan([clip("a", 0, 24, 5), clip("b", 48, 12, 0)], asset("image"))).toEqual([
      {
        seek: 0,
        until: 1.5,
        pieces: [
          ["a", 0, 1],
          ["b", 1, 1.5],
        ],
      },
    ]);
  });
});
