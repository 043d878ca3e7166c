// Prints a project of about CLIPS clips on eight tracks for the page benchmarks, a step of 12 frames
// holding a clip on each: the videos' pieces end to end on V1 with their sound on A1, on V2 and V3 a
// small picture each, moved aside and faded in and out, on V4 the still, and the music on A2-A4.
// Usage: vite-node tests/e2e/bench_timeline_project.ts -- CLIPS VIDEO... STILL MUSIC
import { addAsset, placeClip, setClipProps } from "../../web/src/editor/edit_ops";
import { newProject, nextId, type EditorProject } from "../../web/src/editor/project";
import { serializeProject } from "../../web/src/editor/project_file";

const [clipsText, ...media] = process.argv.slice(2).filter((a) => a !== "--");
const music = media.pop() ?? "";
const still = media.pop() ?? "";
const FPS = 24;
const LENGTH = 12;
const TRACKS = 8;
let p: EditorProject = newProject("Bench", FPS, 1280, 720);
for (const [kind, name] of [
  ["video", "V3"],
  ["video", "V4"],
  ["audio", "A3"],
  ["audio", "A4"],
] as const) {
  p.tracks.push({ id: nextId(p, "t"), kind, name, muted: false, locked: false, clips: [] });
}
// Video tracks first, as the studio lists them: V1 V2 V3 V4 A1 A2 A3 A4.
p.tracks.sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === "video" ? -1 : 1));
const track = (name: string) => p.tracks.find((t) => t.name === name)?.id ?? "";
const add = (path: string, kind: "video" | "image" | "audio") => {
  const added = addAsset(p, path, path.split("/").pop() ?? path, kind, 4, 320, 180, FPS, kind === "video");
  p = added.project;
  return added.assetId;
};
const videos = media.map((path) => add(path, "video"));
const stillId = add(still, "image");
const musicId = add(music, "audio");

const steps = Math.max(1, Math.round(Number(clipsText) / TRACKS));
for (let k = 0; k < steps; k++) {
  const start = k * LENGTH;
  const piece = (name: string, asset: string, length: number, withAudio = false) => {
    const placed = placeClip(p, track(name), asset, start, withAudio);
    p = placed.project;
    const id = placed.clipId;
    const link = p.tracks.flatMap((t) => t.clips).find((c) => c.id === id)?.linkId;
    for (const clip of p.tracks.flatMap((t) => t.clips))
      if (clip.id === id || (link !== undefined && clip.linkId === link)) clip.duration = length;
    return id;
  };
  piece("V1", videos[k % videos.length] ?? "", LENGTH, true);
  for (const [name, x] of [
    ["V2", 0.25],
    ["V3", -0.25],
  ] as const) {
    const id = piece(name, videos[(k + 2) % videos.length] ?? "", LENGTH / 2);
    p = setClipProps(p, id, { transform: { scale: 0.4, x, y: -0.25 }, fadeIn: 2, fadeOut: 2 });
  }
  piece("V4", stillId, LENGTH / 3);
  for (const name of ["A2", "A3", "A4"]) piece(name, musicId, LENGTH);
}
process.stdout.write(serializeProject(p));
