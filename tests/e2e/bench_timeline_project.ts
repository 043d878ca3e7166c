// Prints a project of CLIPS clips on the four tracks for the timeline benchmark: the videos' pieces
// end to end on V1 with their sound on A1, every other step on V2, the music under it all on A2.
// Usage: vite-node tests/e2e/bench_timeline_project.ts -- CLIPS VIDEO... MUSIC
import { addAsset, placeClip } from "../../web/src/editor/edit_ops";
import { newProject } from "../../web/src/editor/project";
import { serializeProject } from "../../web/src/editor/project_file";

const [clipsText, ...media] = process.argv.slice(2).filter((a) => a !== "--");
const music = media.pop() ?? "";
const FPS = 24;
const LENGTH = 12;
let p = newProject("Bench", FPS, 1280, 720);
const ids = [...media, music].map((path) => {
  const added = addAsset(
    p,
    path,
    path.split("/").pop() ?? path,
    path === music ? "audio" : "video",
    4,
    320,
    180,
    FPS,
    true,
  );
  p = added.project;
  return added.assetId;
});
const musicId = ids.pop() ?? "";
const perTrack = Math.round(Number(clipsText) / 4);
for (let k = 0; k < perTrack; k++) {
  const start = k * LENGTH;
  const piece = (track: string, asset: string, withAudio: boolean, length: number) => {
    const placed = placeClip(p, track, asset, start, withAudio);
    p = placed.project;
    const placedClip = p.tracks.flatMap((t) => t.clips).find((c) => c.id === placed.clipId);
    for (const clip of p.tracks.flatMap((t) => t.clips)) {
      if (clip === placedClip || (clip.linkId !== undefined && clip.linkId === placedClip?.linkId))
        clip.duration = length;
    }
  };
  piece("t1", ids[k % ids.length] ?? "", true, LENGTH);
  piece("t2", ids[(k + 2) % ids.length] ?? "", false, LENGTH / 2);
  piece("t4", musicId, false, LENGTH);
}
process.stdout.write(serializeProject(p));
