import { describe, expect, it } from "vitest";
import { addAsset, moveClip, placeClip, setClipProps, setTrackProps, splitClip, trimClip } from "./edit_ops";
import { newProject, type EditorProject } from "./project";
import { parseProject, ProjectWriter, readProject, serializeProject } from "./project_file";

function sample(): EditorProject {
  let p = addAsset(newProject("Trip"), "C:\\media\\a.mp4", "a.mp4", "video", 4, 1920, 1080, 24, true, "pq").project;
  p = addAsset(p, "/m/b.png", "b.png", "image", 0, 640, 480, 24, false).project;
  p = placeClip(p, "t1", "a5", 0).project;
  p = placeClip(p, "t2", "a6", 10).project;
  p = setClipProps(p, "c10", { grade: { exposure: 0.5 } });
  return splitClip(p, "c8", 20);
}

// A saved sample as a plain tree a test may spoil.
function tree(): Record<string, any> {
  return JSON.parse(serializeProject(sample())) as Record<string, any>;
}

function spoiled(change: (t: Record<string, any>) => void): string {
  const t = tree();
  change(t);
  return JSON.stringify(t);
}

describe("project text", () => {
  it("reads back what it wrote, indented by one space, with absent link ids left out", () => {
    const p = sample();
    const text = serializeProject(p);
    expect(text.split("\n")[1]).toBe(' "version": 1,');
    expect(parseProject(text)).toEqual(p);
    expect(serializeProject(parseProject(text))).toBe(text);
    const still = parseProject(text).tracks[1]?.clips[0];
    expect(still && "linkId" in still).toBe(false);
  });

  it("writes each version of an edited project as a writer made for it alone would, spaced or short as JSON lays it out", () => {
    const [writer, short] = [new ProjectWriter(), new ProjectWriter(false)];
    // Each edit hands the tracks it leaves on to the next version; the last is an undo back to the first.
    const base = sample();
    const moved = moveClip(base, "c10", "t1", 40);
    const trimmed = trimClip(moved, "c10", "end", 45);
    const renamed = setTrackProps(trimmed, "t3", { name: 'A "1"\n' });
    const versions = [newProject("Empty"), { ...base, tracks: [] }, base, moved, trimmed, renamed, base];
    for (const p of versions) {
      const text = writer.text(p);
      expect(text).toBe(serializeProject(p));
      expect(text).toBe(JSON.stringify(JSON.parse(text), null, 1));
      expect(parseProject(text)).toEqual(p);
      expect(short.text(p)).toBe(JSON.stringify(JSON.parse(text)));
    }
  });

  it("writes fields in their fixed order whatever order the tree holds them in", () => {
    const p = sample();
    const clip = p.tracks[0]!.clips[0]!;
    const { id, assetId, ...rest } = clip;
    p.tracks[0]!.clips[0] = { ...rest, assetId, id };
    const keys = Object.keys(JSON.parse(serializeProject(p)).tracks[0].clips[0]);
    expect(keys.slice(0, 3)).toEqual(["id", "assetId", "start"]);
  });

  it("keeps a media path whose name is not UTF-8 as the program gave it, and names the asset as shown", () => {
    const path = "/m/caf\uFDD0E9.mp4";
    const { project } = readProject(
      spoiled((t) => {
        t.assets[0].path = path;
        delete t.assets[0].name;
      }),
    );
    expect(project.assets[0]).toMatchObject({ path, name: "caf\\xE9.mp4" });
    expect(readProject(serializeProject(project)).project.assets[0]?.path).toBe(path);
  });

  it("fills what older files lack and raises a low id counter", () => {
    const { project, repairs } = readProject(
      spoiled((t) => {
        t.seq = 2;
        delete t.markers;
        delete t.tracks[0].clips[0].grade;
        delete t.tracks[0].clips[0].transform;
        delete t.tracks[0].clips[0].volume;
        t.tracks[0].clips[0].grade = { exposure: 1 };
      }),
    );
    expect(project.seq).toBe(13);
    expect(repairs).toEqual(["The id counter was raised from 2 to 13 so that new ids stay unique."]);
    expect(project.markers).toEqual([]);
    expect(project.tracks[0]?.clips[0]?.transform).toEqual({ scale: 1, x: 0, y: 0, opacity: 1 });
    expect(project.tracks[0]?.clips[0]?.grade.exposure).toBe(1);
    expect(project.tracks[0]?.clips[0]?.grade.gamma3).toEqual([1, 1, 1]);
  });

  const refusals: [string, (t: Record<string, any>) => void, string][] = [
    ["version 2", (t) => (t.version = 2), "not an Zorv editor project"],
    ["tracks not a list", (t) => (t.tracks = {}), "not an Zorv editor project"],
    ["a clip naming no asset", (t) => (t.tracks[0].clips[0].assetId = "a99"), "clip c8 points at a missing asset"],
    ["speed 0", (t) => (t.tracks[0].clips[0].speed = 0), "clip c8: speed must be a number between 0.1 and 8"],
    ["an unknown HDR transfer", (t) => (t.assets[0].transfer = "log"), 'asset a5: transfer must be "pq" or "hlg"'],
    ["speed as text", (t) => (t.tracks[0].clips[0].speed = "2"), "clip c8: speed must be a number between 0.1 and 8"],
    [
      "a start as text",
      (t) => (t.tracks[0].clips[0].start = "0,1"),
      "clip c8: start must be a whole number between 0 and 1036800 (12 hours at 24 fps)",
    ],
    [
      "a duration of 0",
      (t) => (t.tracks[0].clips[0].duration = 0),
      "clip c8: duration must be a whole number between 1 and 1036800 (12 hours at 24 fps)",
    ],
    [
      "filter text in a grade number",
      (t) => (t.tracks[0].clips[0].grade.hue = "0[x];[x]drawtext"),
      "clip c8 grade: hue must be a number",
    ],
    [
      "text in a per-channel gain",
      (t) => (t.tracks[0].clips[0].grade.gain3 = [1, "1", 1]),
      "clip c8 grade: gain3 must be a list of numbers",
    ],
    [
      "text in a curve",
      (t) => (t.tracks[0].clips[0].grade.curves[2] = [0, "x", 1]),
      "clip c8 grade curves: green must be a list of numbers",
    ],
    [
      "a scale of 0",
      (t) => (t.tracks[0].clips[0].transform.scale = 0),
      "clip c8 transform: scale must be a number between 0.01 and 100",
    ],
    ["a lut that is not text", (t) => (t.tracks[0].clips[0].grade.lut = 5), "clip c8 grade: lut must be a text"],
    [
      "a lut path cut by a NUL",
      (t) => (t.tracks[0].clips[0].grade.lut = "/looks/warm.cube\u0000/etc/passwd"),
      "clip c8 grade: lut must be a path without NUL characters",
    ],
    [
      "a media path cut by a NUL",
      (t) => (t.assets[0].path = "/m/a.mp4\u0000.png"),
      "asset a5: path must be a path without NUL characters",
    ],
    ["frame rate 0", (t) => (t.fps = 0), "project: fps must be a number between 1 and 1000"],
    ["a width as text", (t) => (t.width = "1920:flags=x"), "project: width must be a whole number between 2 and 16384"],
    [
      "an unknown asset kind",
      (t) => (t.assets[0].kind = "font"),
      'asset a5: kind must be "video" or "image" or "audio"',
    ],
    [
      "the largest safe whole number as a duration",
      (t) => (t.tracks[0].clips[0].duration = 9007199254740991),
      "clip c8: duration must be a whole number between 1 and 1036800 (12 hours at 24 fps)",
    ],
    [
      "an in-point beyond the longest timeline",
      (t) => (t.tracks[0].clips[0].inPoint = 1036801),
      "clip c8: inPoint must be a whole number between 0 and 1036800 (12 hours at 24 fps)",
    ],
    [
      "a clip that starts within the longest timeline and ends after it",
      (t) => (t.tracks[0].clips[0].start = 1036790),
      "clip c8: it ends after the 12 hours at 24 fps",
    ],
    [
      "a marker beyond the longest timeline",
      (t) => (t.markers = [{ id: "m30", frame: 2e9 }]),
      "marker m30: frame must be a whole number between 0 and 1036800",
    ],
    ["an id used twice", (t) => (t.tracks[1].clips[0].id = "c8"), "project: the id c8 is used twice"],
    ["a track that is not a record", (t) => (t.tracks[2] = 7), "track 3 must be a record"],
    ["a muted flag as text", (t) => (t.tracks[0].muted = "yes"), "track t1: muted must be true or false"],
  ];

  it.each(refusals)("refuses %s with a message naming the field", (_name, change, message) => {
    expect(() => parseProject(spoiled(change))).toThrow(message);
  });

  it("reads a file that starts with a UTF-8 byte-order mark", () => {
    expect(parseProject("\uFEFF" + serializeProject(sample()))).toEqual(sample());
  });

  it.each([
    ["{", "it is not JSON: it breaks off at the end of the file"],
    ["<html>not a project</html>", "it is not JSON: it breaks off at line 1, column 1"],
    ['{\n "version": 1,\n "name": "a\tb"\n}', "it is not JSON: it breaks off at line 3, column 12"],
    ['{"version": 1} x', "it is not JSON: it breaks off at line 1, column 16"],
  ])("says where %j stops being JSON, keeping the reader's own words as the cause", (text, message) => {
    let error: unknown;
    try {
      parseProject(text);
    } catch (e) {
      error = e;
    }
    expect((error as Error).message).toBe(message);
    expect((error as Error).cause).toBeInstanceOf(SyntaxError);
  });

  it("sorts clips and markers and keeps odd-length curves that a hand-made file may hold", () => {
    const p = parseProject(
      spoiled((t) => {
        t.tracks[0].clips.reverse();
        t.markers = [
          { id: "m20", frame: 9, label: "" },
          { id: "m21", frame: 3 },
        ];
        t.tracks[0].clips[0].grade.curves[0] = [0, 0.5, 1];
      }),
    );
    expect(p.tracks[0]?.clips.map((c) => c.start)).toEqual([0, 20]);
    expect(p.markers.map((m) => m.frame)).toEqual([3, 9]);
    expect(p.seq).toBe(21);
    expect(p.tracks[0]?.clips.some((c) => c.grade.curves[0].length === 3)).toBe(true);
  });
});
