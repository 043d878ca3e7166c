// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { addAsset, placeClip, placeOnFreeTrack, setTrackProps } from "../../editor/edit_ops";
import { findClip, newProject, type EditorProject } from "../../editor/project";
import { drawPool, POOL_HINT } from "./media_pool";

function withAssets(): { project: EditorProject; still: string; song: string } {
  let p = newProject();
  const clip = addAsset(p, "/m/long.mp4", "long.mp4", "video", 10, 640, 360, 24, false);
  p = placeClip(clip.project, "t1", clip.assetId, 0).project;
  const still = addAsset(p, "/m/<b>still</b>.png", "<b>still</b>.png", "image", 0, 64, 48, 24, false);
  const song = addAsset(still.project, "/m/song.wav", "song.wav", "audio", 2.5, 0, 0, 24, true);
  return { project: song.project, still: still.assetId, song: song.assetId };
}

describe("media pool", () => {
  it("shows the hint for an empty project", () => {
    const pool = document.createElement("div");
    drawPool(pool, newProject());
    expect(pool.textContent).toBe(POOL_HINT);
  });

  it("lists every asset with its badge, name as text and length", () => {
    const pool = document.createElement("div");
    drawPool(pool, withAssets().project);
    const rows = [...pool.querySelectorAll<HTMLElement>(".ed-asset")];
    expect(rows.map((r) => [...r.children].map((c) => c.textContent))).toEqual([
      ["V", "long.mp4", "10.0s"],
      ["I", "<b>still</b>.png", "still"],
      ["A", "song.wav", "2.5s"],
    ]);
    expect(pool.querySelector("b")).toBeNull();
    expect(rows[1]?.getAttribute("draggable")).toBe("true");
    expect(rows[1]?.title).toBe("/m/<b>still</b>.png");
    // Each row is a Tab stop, and a redraw keeps the keyboard on the same asset's row.
    document.body.append(pool);
    expect(rows.map((r) => r.tabIndex)).toEqual([0, 0, 0]);
    rows[2]!.focus();
    drawPool(pool, withAssets().project);
    expect(document.activeElement).not.toBe(rows[2]);
    expect((document.activeElement as HTMLElement).dataset.asset).toBe(rows[2]!.dataset.asset);
    pool.remove();
  });

  // Where a double-clicked asset lands, by track name.
  function landsOn(project: EditorProject, assetId: string, playhead: number): string {
    const placed = placeOnFreeTrack(project, assetId, playhead);
    return findClip(placed.project, placed.clipId)!.track.name;
  }

  it.each([
    ["the playhead inside the V1 clip", 100, {}, "V2"],
    ["V1 free after its clip", 240, {}, "V1"],
    ["both video tracks busy", 100, { busyV2: true }, "V3"],
    ["V1 locked", 300, { lockV1: true }, "V2"],
  ])("a still double-clicked with %s lands on the right track", (_what, playhead, opts, expected) => {
    const { still } = withAssets();
    let { project } = withAssets();
    if ((opts as { busyV2?: boolean }).busyV2) project = placeClip(project, "t2", still, 50).project;
    if ((opts as { lockV1?: boolean }).lockV1) project = setTrackProps(project, "t1", { locked: true });
    expect(landsOn(project, still, playhead)).toBe(expected);
  });

  it("puts audio on the first free audio track and says so when every one is locked", () => {
    const { project, song } = withAssets();
    expect(landsOn(project, song, 0)).toBe("A1");
    const locked = setTrackProps(setTrackProps(project, "t3", { locked: true }), "t4", { locked: true });
    expect(() => placeOnFreeTrack(locked, song, 0)).toThrow(
      "Every audio track is locked: unlock one to place song.wav.",
    );
  });
});
