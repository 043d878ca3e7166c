import { describe, expect, it } from "vitest";
import { addAsset, placeClip } from "../../editor/edit_ops";
import { newProject } from "../../editor/project";
import { deletedNews, historyNews, movedNews, splitNews, trimmedNews } from "./edit_news";

/** V1: take3.mp4 from 1:01, its tail cut at 3:00 by take4.mp4 placed there. */
function project() {
  let p = newProject("News", 24, 1280, 720);
  const three = addAsset(p, "/m/take3.mp4", "take3.mp4", "video", 2, 320, 180, 24, false);
  const four = addAsset(three.project, "/m/take4.mp4", "take4.mp4", "video", 2, 320, 180, 24, false);
  const a = placeClip(four.project, "t1", three.assetId, 25);
  const b = placeClip(a.project, "t1", four.assetId, 72);
  p = b.project;
  return { p, a: a.clipId, b: b.clipId };
}

describe("what a screen reader hears after an edit", () => {
  it("names the clip and where it is now", () => {
    const { p, a, b } = project();
    expect(movedNews(p, a)).toBe("take3.mp4 moved to 00:00:01:01");
    expect(trimmedNews(p, a, "end")).toBe("take3.mp4 end trimmed to 00:00:03:00");
    expect(splitNews(p, [a, a, b], 48)).toBe("take3.mp4 and take4.mp4 split at 00:00:02:00");
    expect(historyNews("Undo", "move")).toBe("Undo: move");
    expect(historyNews("Redo", "")).toBe("Nothing to redo");
  });

  it.each([
    ["the focused clip", "a", false, "Deleted take3.mp4 on V1"],
    ["with no clip focused", null, false, "Deleted take3.mp4 on V1"],
    ["another clip than the focused one", "b", false, "Deleted the selected clip take3.mp4 on V1 at 00:00:01:01"],
    ["with its gap closed", "a", true, "Deleted take3.mp4 on V1, gap closed"],
  ] as const)("says which clip a delete removed: %s", (_, focused, ripple, said) => {
    const { p, a, b } = project();
    const focus = focused === null ? null : { a, b }[focused];
    expect(deletedNews(p, a, focus, ripple)).toBe(said);
  });
});
