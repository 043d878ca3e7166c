import { describe, expect, it } from "vitest";
import { addAsset, placeClip, setClipProps, setTrackProps } from "../../../editor/edit_ops";
import { defaultGrade, isNeutralGrade, normalizeGrade, newProject, type EditorProject } from "../../../editor/project";
import { applyGradeToAll, lutName, withGrade } from "./grade_commands";

function timeline(): { project: EditorProject; v1: string; v2: string; audio: string } {
  let p = newProject();
  const video = addAsset(p, "/m/a.mp4", "a.mp4", "video", 4, 640, 360, 24, true);
  const placed = placeClip(video.project, "t1", video.assetId, 0);
  const still = addAsset(placed.project, "/m/s.png", "s.png", "image", 0, 64, 48, 24, false);
  const second = placeClip(still.project, "t2", still.assetId, 10);
  p = setTrackProps(second.project, "t2", { locked: true });
  const audio = p.tracks[2]!.clips[0]!.id;
  return { project: p, v1: placed.clipId, v2: second.clipId, audio };
}

describe("grade commands", () => {
  it("applies one grade to every picture clip, locked tracks too, and leaves sound alone", () => {
    const { project, v1, v2, audio } = timeline();
    const warm = normalizeGrade({ temperature: 0.4, lut: "/luts/film.cube" });
    const next = applyGradeToAll(project, warm);
    const grades = next.tracks.flatMap((t) => t.clips.map((c) => [c.id, c.grade]));
    expect(Object.fromEntries(grades)[v1]).toEqual(warm);
    expect(Object.fromEntries(grades)[v2]).toEqual(warm);
    expect(Object.fromEntries(grades)[audio]).toEqual(project.tracks[2]!.clips[0]!.grade);
    // Copies, so a later change to one clip reaches no other.
    next.tracks[0]!.clips[0]!.grade.win.on = true;
    expect(next.tracks[1]!.clips[0]!.grade.win.on).toBe(false);
  });

  it("replaces a clip's grade whole, so a reset is neutral even after fields a file added", () => {
    const { project, v1 } = timeline();
    const odd = setClipProps(project, v1, { grade: { gain: 1.4, extra: 1 } as never });
    const reset = withGrade(odd, v1, defaultGrade());
    expect(isNeutralGrade(normalizeGrade(reset.tracks[0]!.clips[0]!.grade))).toBe(true);
    expect(() => withGrade(project, "c999", defaultGrade())).toThrow("no longer on the timeline");
  });

  it.each([
    ["", "No LUT"],
    ["/home/me/old\\looks/film\\v2.cube", "film\\v2.cube"],
    ["/home/me/looks/teal.cube", "teal.cube"],
  ])("names the LUT %j as %j", (path, name) => {
    expect(lutName(path)).toBe(name);
  });
});
