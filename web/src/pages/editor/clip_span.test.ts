import { describe, expect, it } from "vitest";
import type { EditorClip } from "../../editor/project";
import { clipsInSpan } from "./clip_span";

const clip = (id: string, start: number, duration: number) => ({ id, start, duration }) as EditorClip;

describe("clipsInSpan", () => {
  // Ten-frame clips end to end from 0, and a long one from 5 to 95 over them.
  const clips = [
    clip("a", 0, 10),
    clip("long", 5, 90),
    ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((k) => clip(`c${k}`, k * 10, 10)),
  ];
  it.each([
    ["a stretch inside the long clip", 1, 42, 48, ["long", "c4"]],
    ["edges touching count", 1, 30, 40, ["long", "c2", "c3", "c4"]],
    ["pixels at 2 a frame", 2, 0, 10, ["a", "long"]],
    ["past the long clip's end", 1, 96, 200, ["c9"]],
    ["past every clip", 1, 101, 200, []],
  ])("%s", (_what, zoom, from, to, ids) => {
    expect(clipsInSpan(clips, zoom, from, to).map((c) => c.id)).toEqual(ids);
  });

  it("finds the same as a walk over every clip, at any stretch", () => {
    const many = Array.from({ length: 300 }, (_, k) => clip(`m${k}`, k * 7, k % 13 === 0 ? 60 : 5));
    for (let from = 0; from < 2200; from += 37) {
      const to = from + 90;
      const walked = many.filter((c) => (c.start + c.duration) * 3 >= from && c.start * 3 <= to);
      expect(clipsInSpan(many, 3, from, to)).toEqual(walked);
    }
  });
});
