import { describe, expect, it } from "vitest";
import { addAsset, placeClip } from "../../editor/edit_ops";
import { newProject, type EditorProject } from "../../editor/project";
import { clipBeside, clipLabel, entryClip, neighbourClip } from "./clip_focus";

/** V1: a 0-24, b 48-72, c 96-120; V2: empty; A1 (under V2 in the list): d 60-84. No video has sound. */
function project(): { p: EditorProject; ids: Record<string, string> } {
  let p = newProject("Keys", 24, 1280, 720);
  const still = addAsset(p, "/m/a.mp4", "a.mp4", "video", 1, 320, 180, 24, false);
  p = still.project;
  const sound = addAsset(p, "/m/s.wav", "s.wav", "audio", 1, 0, 0, 24, true);
  p = sound.project;
  const ids: Record<string, string> = {};
  for (const [name, start] of [
    ["a", 0],
    ["b", 48],
    ["c", 96],
  ] as const) {
    const placed = placeClip(p, "t1", still.assetId, start);
    [p, ids[name]] = [placed.project, placed.clipId];
  }
  const audio = p.tracks.find((t) => t.kind === "audio")!;
  const placed = placeClip(p, audio.id, sound.assetId, 60);
  [p, ids.d] = [placed.project, placed.clipId];
  return { p, ids };
}

describe("the keyboard among clips", () => {
  it.each([
    ["a", "right", "b"],
    ["c", "right", null],
    ["b", "left", "a"],
    ["a", "left", null],
    ["b", "down", "d"], // past the empty video track, to the nearest in time on the audio track
    ["a", "down", "d"],
    ["d", "up", "b"], // b (48-72) overlaps d (60-84); c (96-120) does not
    ["a", "up", null],
  ] as const)("from %s going %s lands on %s", (from, direction, to) => {
    const { p, ids } = project();
    expect(neighbourClip(p, ids[from]!, direction)).toBe(to === null ? null : ids[to]);
  });

  it.each([
    [50, "b"],
    [30, "a"], // nothing under the playhead: the first clip of the first track with clips
    [70, "b"], // b and d are both under it: the upper track's
  ])("enters at the playhead %d on %s", (playhead, clip) => {
    const { p, ids } = project();
    expect(entryClip(p, playhead)).toBe(ids[clip]);
    expect(entryClip(newProject(), 0)).toBeNull();
  });

  it("lands beside a clip gone from its track: on the next, else the one before, else nowhere", () => {
    const { p, ids } = project();
    expect(clipBeside(p, { trackId: "t1", start: 30 })).toBe(ids.b);
    expect(clipBeside(p, { trackId: "t1", start: 130 })).toBe(ids.c);
    expect(clipBeside(p, { trackId: p.tracks[1]!.id, start: 0 })).toBeNull();
  });

  it("names a clip with its track, its times and whether it is selected", () => {
    const { p } = project();
    const track = p.tracks[0]!;
    const clip = { ...track.clips[1]!, start: 24 * 4 + 12, duration: 24 * 4 + 12 };
    expect(clipLabel("take3.mp4", track, clip, 24, true)).toBe(
      "clip take3.mp4 on V1, 00:00:04:12 to 00:00:09:00, selected",
    );
    expect(clipLabel("take3.mp4", track, clip, 24, false)).toBe("clip take3.mp4 on V1, 00:00:04:12 to 00:00:09:00");
  });
});
