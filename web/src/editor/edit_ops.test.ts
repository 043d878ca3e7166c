import { describe, expect, it } from "vitest";
import {
  addAsset,
  addMarker,
  deleteClip,
  moveClip,
  placeClip,
  placeOnFreeTrack,
  setClipProps,
  setClipSpeed,
  setTrackProps,
  splitClip,
  trimClip,
} from "./edit_ops";
import {
  clipsAt,
  findClip,
  linkedClips,
  newProject,
  snapFrame,
  snapPoints,
  sourceSeconds,
  type EditorProject,
} from "./project";

// Assets: a5 video 4 s with sound (96 frames), a6 image (120), a7 audio 2 s (48), a8 silent video 2 s (48).
function withAssets(): EditorProject {
  let p = newProject();
  p = addAsset(p, "/m/talk.mp4", "talk.mp4", "video", 4, 1920, 1080, 30, true).project;
  p = addAsset(p, "/m/still.png", "still.png", "image", 0, 800, 600, 24, true).project;
  p = addAsset(p, "/m/tone.wav", "tone.wav", "audio", 2, 0, 0, 24, true).project;
  p = addAsset(p, "/m/quiet.mp4", "quiet.mp4", "video", 2, 1280, 720, 24, false).project;
  return p;
}

function placed(p: EditorProject, track: string, asset: string, frame: number): EditorProject {
  return placeClip(p, track, asset, frame).project;
}

// A linked talk.mp4 pair at frame 0: c10 on V1 and c11 on A1, link l9.
function withPair(): EditorProject {
  return placed(withAssets(), "t1", "a5", 0);
}

function locked(p: EditorProject, ...tracks: string[]): EditorProject {
  return tracks.reduce((q, t) => setTrackProps(q, t, { locked: true }), p);
}

/** Each track as "id start+duration [in N] [link] [fades]" lines, empty tracks left out. */
function layout(p: EditorProject): Record<string, string[]> {
  const out: Record<string, string[]> = {};
  for (const track of p.tracks) {
    if (track.clips.length === 0) continue;
    out[track.id] = track.clips.map((c) => {
      let text = `${c.id} ${c.start}+${c.duration}`;
      if (c.inPoint) text += ` in${c.inPoint}`;
      if (c.speed !== 1) text += ` x${c.speed}`;
      if (c.linkId) text += ` ${c.linkId}`;
      if (c.fadeIn || c.fadeOut) text += ` f${c.fadeIn}/${c.fadeOut}`;
      return text;
    });
  }
  return out;
}

describe("new projects and assets", () => {
  it("has V1, V2, A1, A2 as t1 to t4 and numbers the first asset a5", () => {
    const p = newProject();
    expect(p.tracks.map((t) => [t.id, t.name, t.kind, t.muted, t.locked])).toEqual([
      ["t1", "V1", "video", false, false],
      ["t2", "V2", "video", false, false],
      ["t3", "A1", "audio", false, false],
      ["t4", "A2", "audio", false, false],
    ]);
    expect(p.seq).toBe(4);
    const assets = withAssets().assets;
    expect(assets.map((a) => [a.id, a.frames, a.hasAudio])).toEqual([
      ["a5", 96, true],
      ["a6", 120, false],
      ["a7", 48, true],
      ["a8", 48, false],
    ]);
  });
});

type Case = {
  name: string;
  from: () => EditorProject;
  op: (p: EditorProject) => EditorProject;
  layout: Record<string, string[]>;
};

const cases: Case[] = [
  {
    name: "place a video with sound links an audio clip on A1",
    from: withAssets,
    op: (p) => placed(p, "t1", "a5", 10.4),
    layout: { t1: ["c10 10+96 l9"], t3: ["c11 10+96 l9"] },
  },
  {
    name: "place with A1 locked puts the sound on A2",
    from: () => locked(withAssets(), "t3"),
    op: (p) => placed(p, "t1", "a5", 0),
    layout: { t1: ["c10 0+96 l9"], t4: ["c11 0+96 l9"] },
  },
  {
    name: "place with both audio tracks locked places the video alone",
    from: () => locked(withAssets(), "t3", "t4"),
    op: (p) => placed(p, "t1", "a5", 0),
    layout: { t1: ["c9 0+96"] },
  },
  {
    name: "place without audio flag places the video alone",
    from: withAssets,
    op: (p) => placeClip(p, "t1", "a5", -5, false).project,
    layout: { t1: ["c9 0+96"] },
  },
  {
    name: "a second clip at the first one's frame goes to V2 and its sound to A2, keeping the first's sound",
    from: withPair,
    op: (p) => placeOnFreeTrack(p, "a5", 0).project,
    layout: { t1: ["c10 0+96 l9"], t2: ["c13 0+96 l12"], t3: ["c11 0+96 l9"], t4: ["c14 0+96 l12"] },
  },
  {
    name: "a clip placed over another's picture puts its sound where it replaces none",
    from: withPair,
    op: (p) => placed(p, "t2", "a5", 48),
    layout: { t1: ["c10 0+96 l9"], t2: ["c13 48+96 l12"], t3: ["c11 0+96 l9"], t4: ["c14 48+96 l12"] },
  },
  {
    name: "with every track taken a third clip gets a new V3 and A3",
    from: () => placeOnFreeTrack(withPair(), "a5", 0).project,
    op: (p) => placeOnFreeTrack(p, "a5", 10).project,
    layout: {
      t1: ["c10 0+96 l9"],
      t2: ["c13 0+96 l12"],
      t15: ["c18 10+96 l17"],
      t3: ["c11 0+96 l9"],
      t4: ["c14 0+96 l12"],
      t16: ["c19 10+96 l17"],
    },
  },
  {
    name: "place inside a longer clip leaves a head with the old id and a new unlinked tail",
    from: withPair,
    op: (p) => placed(p, "t1", "a8", 20),
    layout: { t1: ["c10 0+20 l9", "c12 20+48", "c13 68+28 in68"], t3: ["c11 0+96 l9"] },
  },
  {
    name: "place over a clip's tail shortens it and keeps its id",
    from: withPair,
    op: (p) => placed(p, "t1", "a8", 80),
    layout: { t1: ["c10 0+80 l9", "c12 80+48"], t3: ["c11 0+96 l9"] },
  },
  {
    name: "place over a clip's head keeps the tail under the old id",
    from: () => placed(withAssets(), "t2", "a6", 30),
    op: (p) => placed(p, "t2", "a8", 0),
    layout: { t2: ["c10 0+48", "c9 48+102 in18"] },
  },
  {
    name: "move a linked clip to V2 moves its partner on its own track",
    from: withPair,
    op: (p) => moveClip(p, "c10", "t2", 12),
    layout: { t2: ["c10 12+96 l9"], t3: ["c11 12+96 l9"] },
  },
  {
    name: "move the audio partner moves the video too",
    from: withPair,
    op: (p) => moveClip(p, "c11", "t4", 5),
    layout: { t1: ["c10 5+96 l9"], t4: ["c11 5+96 l9"] },
  },
  {
    name: "move to a negative frame stops at 0",
    from: () => moveClip(withPair(), "c10", "t1", 30),
    op: (p) => moveClip(p, "c10", "t1", -40),
    layout: { t1: ["c10 0+96 l9"], t3: ["c11 0+96 l9"] },
  },
  {
    name: "move onto another clip cuts the clip under it",
    from: () => placed(withPair(), "t2", "a8", 0),
    op: (p) => moveClip(p, "c12", "t1", 90),
    layout: { t1: ["c10 0+90 l9", "c12 90+48"], t3: ["c11 0+96 l9"] },
  },
  {
    name: "split a linked pair gives the right pieces one new link",
    from: () => setClipProps(withPair(), "c10", { fadeIn: 4, fadeOut: 6 }),
    op: (p) => splitClip(p, "c10", 30),
    layout: { t1: ["c10 0+30 l9 f4/0", "c13 30+66 in30 l12 f0/6"], t3: ["c11 0+30 l9", "c14 30+66 in30 l12"] },
  },
  {
    name: "split a sped-up clip moves the in point by source frames",
    from: () => setClipSpeed(placed(withAssets(), "t2", "a8", 0), "c9", 2),
    op: (p) => splitClip(p, "c9", 10),
    layout: { t2: ["c9 0+10 x2", "c10 10+14 in20 x2"] },
  },
  {
    name: "trim start earlier than the source allows stops at the in point",
    from: () => moveClip(withPair(), "c10", "t1", 10),
    op: (p) => trimClip(p, "c10", "start", 0),
    layout: { t1: ["c10 10+96 l9"], t3: ["c11 10+96 l9"] },
  },
  {
    name: "trim start later moves the in point of the pair",
    from: withPair,
    op: (p) => trimClip(p, "c10", "start", 20),
    layout: { t1: ["c10 20+76 in20 l9"], t3: ["c11 20+76 in20 l9"] },
  },
  {
    name: "trim start back out again uses up the in point",
    from: () => trimClip(withPair(), "c10", "start", 20),
    op: (p) => trimClip(p, "c10", "start", 5),
    layout: { t1: ["c10 5+91 in5 l9"], t3: ["c11 5+91 in5 l9"] },
  },
  {
    name: "trim end beyond the source stops at the source's end",
    from: withPair,
    op: (p) => trimClip(p, "c10", "end", 500),
    layout: { t1: ["c10 0+96 l9"], t3: ["c11 0+96 l9"] },
  },
  {
    name: "trim end of a still reaches the next clip without a source limit",
    from: () => placed(placed(withAssets(), "t2", "a6", 0), "t2", "a8", 400),
    op: (p) => trimClip(p, "c9", "end", 1000),
    layout: { t2: ["c9 0+400", "c10 400+48"] },
  },
  {
    name: "trim end never goes below one frame",
    from: withPair,
    op: (p) => trimClip(p, "c10", "end", -3),
    layout: { t1: ["c10 0+1 l9"], t3: ["c11 0+1 l9"] },
  },
  {
    name: "trim cuts fades longer than the clip",
    from: () => setClipProps(withPair(), "c10", { fadeIn: 60, fadeOut: 90 }),
    op: (p) => trimClip(p, "c10", "end", 40),
    layout: { t1: ["c10 0+40 l9 f40/40"], t3: ["c11 0+40 l9"] },
  },
  { name: "delete removes the linked pair", from: withPair, op: (p) => deleteClip(p, "c11"), layout: {} },
  {
    name: "ripple delete closes the gap on the clip's own track only",
    from: () => addMarker(placed(placed(placed(withAssets(), "t2", "a8", 0), "t2", "a6", 48), "t1", "a5", 48), 60),
    op: (p) => deleteClip(p, "c9", true),
    layout: { t1: ["c12 48+96 l11"], t2: ["c10 0+120"], t3: ["c13 48+96 l11"] },
  },
  {
    name: "speed 2 halves the length of the pair",
    from: withPair,
    op: (p) => setClipSpeed(p, "c10", 2),
    layout: { t1: ["c10 0+48 x2 l9"], t3: ["c11 0+48 x2 l9"] },
  },
  {
    name: "slowing down lengthens the clip and cuts what follows",
    from: () => placed(withPair(), "t1", "a8", 96),
    op: (p) => setClipSpeed(p, "c10", 0.5),
    layout: { t1: ["c10 0+192 x0.5 l9"], t3: ["c11 0+192 x0.5 l9"] },
  },
  {
    name: "speed keeps a clip within what its source has left",
    from: withPair,
    op: (p) => setClipSpeed(p, "c10", 7),
    layout: { t1: ["c10 0+13 x7 l9"], t3: ["c11 0+13 x7 l9"] },
  },
  {
    name: "a still at a new speed keeps its whole length range",
    from: () => placed(withAssets(), "t2", "a6", 0),
    op: (p) => setClipSpeed(p, "c9", 0.5),
    layout: { t2: ["c9 0+240 x0.5"] },
  },
];

describe("edit operations", () => {
  it.each(cases)("$name", ({ from, op, layout: expected }) => {
    const before = from();
    const text = JSON.stringify(before);
    const after = op(before);
    expect(layout(after)).toEqual(expected);
    expect(JSON.stringify(before)).toBe(text);
  });

  it("adds a track after the last of its kind, named on from them", () => {
    let p = withPair();
    for (const frame of [0, 10, 20]) p = placeOnFreeTrack(p, "a5", frame).project;
    expect(p.tracks.map((t) => t.name)).toEqual(["V1", "V2", "V3", "V4", "A1", "A2", "A3", "A4"]);
  });

  const failures: { name: string; from: () => EditorProject; op: (p: EditorProject) => unknown; error: string }[] = [
    {
      name: "placing on a locked track",
      from: () => locked(withAssets(), "t2"),
      op: (p) => placed(p, "t2", "a6", 0),
      error: "track V2 is locked",
    },
    {
      name: "audio on a video track",
      from: withAssets,
      op: (p) => placed(p, "t1", "a7", 0),
      error: "a audio asset cannot go on a video track",
    },
    {
      name: "an image on an audio track",
      from: withAssets,
      op: (p) => placed(p, "t3", "a6", 0),
      error: "a image asset cannot go on a audio track",
    },
    {
      name: "an unknown asset",
      from: withAssets,
      op: (p) => placed(p, "t1", "a99", 0),
      error: "unknown track or asset",
    },
    {
      name: "an unknown track",
      from: withAssets,
      op: (p) => placed(p, "t9", "a5", 0),
      error: "unknown track or asset",
    },
    { name: "moving an unknown clip", from: withPair, op: (p) => moveClip(p, "c99", "t1", 0), error: "unknown clip" },
    {
      name: "moving to an unknown track",
      from: withPair,
      op: (p) => moveClip(p, "c10", "t99", 0),
      error: "unknown track",
    },
    {
      name: "moving video to an audio track",
      from: withPair,
      op: (p) => moveClip(p, "c10", "t3", 0),
      error: "a clip cannot change between video and audio tracks",
    },
    {
      name: "moving onto a locked track",
      from: () => locked(withPair(), "t2"),
      op: (p) => moveClip(p, "c10", "t2", 0),
      error: "track V2 is locked",
    },
    {
      name: "moving a clip whose partner's track is locked",
      from: () => locked(withPair(), "t3"),
      op: (p) => moveClip(p, "c10", "t1", 5),
      error: "track A1 is locked",
    },
    {
      name: "splitting on a locked track",
      from: () => locked(withPair(), "t3"),
      op: (p) => splitClip(p, "c10", 10),
      error: "track A1 is locked",
    },
    {
      name: "trimming on a locked track",
      from: () => locked(withPair(), "t1"),
      op: (p) => trimClip(p, "c11", "end", 10),
      error: "track V1 is locked",
    },
    {
      name: "deleting on a locked track",
      from: () => locked(withPair(), "t1"),
      op: (p) => deleteClip(p, "c10"),
      error: "track V1 is locked",
    },
    {
      name: "speed too low",
      from: withPair,
      op: (p) => setClipSpeed(p, "c10", 0.05),
      error: "speed must be between 0.1 and 8",
    },
    {
      name: "speed too high",
      from: withPair,
      op: (p) => setClipSpeed(p, "c10", 9),
      error: "speed must be between 0.1 and 8",
    },
    {
      name: "speed not a number",
      from: withPair,
      op: (p) => setClipSpeed(p, "c10", Number.NaN),
      error: "speed must be between 0.1 and 8",
    },
    {
      name: "props of an unknown clip",
      from: withPair,
      op: (p) => setClipProps(p, "c99", { volume: 1 }),
      error: "unknown clip",
    },
    {
      name: "props of an unknown track",
      from: withPair,
      op: (p) => setTrackProps(p, "t99", { muted: true }),
      error: "unknown track",
    },
  ];

  it.each(failures)("refuses $name", ({ from, op, error }) => {
    const before = from();
    const text = JSON.stringify(before);
    expect(() => op(before)).toThrow(error);
    expect(JSON.stringify(before)).toBe(text);
  });

  it("answers the very same project when a split point is on a clip's edge", () => {
    const p = withPair();
    expect(splitClip(p, "c10", 0)).toBe(p);
    expect(splitClip(p, "c10", 96)).toBe(p);
    expect(splitClip(p, "c99", 10)).toBe(p);
  });

  it("makes anew only the tracks a clip's edit changes, the others staying the given project's", () => {
    // The linked pair c10/c11 on V1 and A1, and c12 alone on V2.
    const p = placed(withPair(), "t2", "a8", 0);
    const edits: [string, (q: EditorProject) => EditorProject, string[]][] = [
      ["move along", (q) => moveClip(q, "c12", "t2", 100), ["t2"]],
      ["move across", (q) => moveClip(q, "c12", "t1", 100), ["t1", "t2"]],
      ["move a pair", (q) => moveClip(q, "c10", "t1", 100), ["t1", "t3"]],
      ["trim a pair", (q) => trimClip(q, "c10", "end", 50), ["t1", "t3"]],
      ["split", (q) => splitClip(q, "c12", 10), ["t2"]],
      ["delete", (q) => deleteClip(q, "c10", true), ["t1", "t3"]],
      ["speed", (q) => setClipSpeed(q, "c12", 2), ["t2"]],
      ["volume", (q) => setClipProps(q, "c11", { volume: 0.5 }), ["t3"]],
      ["lock", (q) => setTrackProps(q, "t4", { locked: true }), ["t4"]],
    ];
    for (const [name, edit, changed] of edits) {
      const next = edit(p);
      const made = next.tracks.filter((t, i) => t !== p.tracks[i]).map((t) => t.id);
      expect(made, name).toEqual(changed);
    }
  });

  it("keeps every id unique across kinds", () => {
    let p = withPair();
    p = splitClip(p, "c10", 30);
    p = addMarker(p, 5);
    p = placed(p, "t1", "a8", 10);
    const ids = [
      ...p.assets.map((a) => a.id),
      ...p.markers.map((m) => m.id),
      ...p.tracks.flatMap((t) => [t.id, ...t.clips.map((c) => c.id)]),
    ];
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("clip and track properties", () => {
  it("limits volume and fades and rounds the fades", () => {
    const p = setClipProps(withPair(), "c10", { volume: 7, fadeIn: 10.6, fadeOut: 500 });
    const clip = findClip(p, "c10")?.clip;
    expect([clip?.volume, clip?.fadeIn, clip?.fadeOut]).toEqual([2, 11, 96]);
    expect(findClip(p, "c11")?.clip.volume).toBe(1);
    expect(findClip(setClipProps(p, "c10", { volume: -1 }), "c10")?.clip.volume).toBe(0);
  });

  it("merges grade and transform fields, replacing a listed field whole", () => {
    let p = setClipProps(withPair(), "c10", { grade: { lift3: [0.1, 0, 0], exposure: 1 } });
    p = setClipProps(p, "c10", { grade: { lift3: [0, 0.2, 0] }, transform: { x: 0.25 } });
    const clip = findClip(p, "c10")?.clip;
    expect(clip?.grade.lift3).toEqual([0, 0.2, 0]);
    expect(clip?.grade.exposure).toBe(1);
    expect(clip?.transform).toEqual({ scale: 1, x: 0.25, y: 0, opacity: 1 });
  });

  it("does not share grade objects between the given partial and the project", () => {
    const win = { on: true, x: 0.5, y: 0.5, rx: 0.3, ry: 0.3, soft: 0.4, invert: false };
    const p = setClipProps(withPair(), "c10", { grade: { win } });
    win.x = 0.9;
    expect(findClip(p, "c10")?.clip.grade.win.x).toBe(0.5);
  });

  it("adds markers in frame order, rounded and not below 0", () => {
    let p = addMarker(withAssets(), 40, "b");
    p = addMarker(p, 10.4);
    p = addMarker(p, -3, "start");
    expect(p.markers).toEqual([
      { id: "m11", frame: 0, label: "start" },
      { id: "m10", frame: 10, label: "" },
      { id: "m9", frame: 40, label: "b" },
    ]);
  });
});

describe("queries", () => {
  it("finds linked clips in track order and the clips under a frame", () => {
    const p = placed(withPair(), "t2", "a8", 50);
    expect(linkedClips(p, "c11").map((x) => x.clip.id)).toEqual(["c10", "c11"]);
    expect(linkedClips(p, "c12").map((x) => x.clip.id)).toEqual(["c12"]);
    expect(linkedClips(p, "c99")).toEqual([]);
    expect(clipsAt(p, 60).map((x) => x.clip.id)).toEqual(["c10", "c12", "c11"]);
    expect(clipsAt(p, 96).map((x) => x.clip.id)).toEqual(["c12"]);
  });

  it("snaps to the nearest point within the tolerance, the earlier of two equally near", () => {
    const p = addMarker(placed(withPair(), "t2", "a8", 50), 70);
    expect(snapPoints(p, ["c10", "c11"], 33)).toEqual([0, 33, 50, 70, 98]);
    const points = [0, 10, 20];
    expect(snapFrame(15, points, 5)).toBe(10);
    expect(snapFrame(18, points, 2)).toBe(20);
    expect(snapFrame(14, points, 2)).toBe(14);
  });

  it("maps a timeline frame to source seconds", () => {
    const p = setClipSpeed(trimClip(withPair(), "c10", "start", 24), "c10", 2);
    const clip = findClip(p, "c10")?.clip;
    if (!clip) throw new Error("clip missing");
    expect(sourceSeconds(p, clip, 30)).toBeCloseTo((24 + 6 * 2) / 24);
  });
});
