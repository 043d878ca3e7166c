// Writes the two sides of the export benchmark for a generated timeline of CLIPS clips on four tracks
// over SECONDS seconds: the editor_export request the interface builds, and a plain ffmpeg run doing
// the same visible work by hand (each track's pieces and gaps concatenated, the tracks overlaid, the
// sound tracks mixed, the same encoder settings).
// Usage: vite-node tests/e2e/bench_export_timeline.ts -- CLIPS SECONDS WIDTH HEIGHT OUT_DIR VIDEO... STILL MUSIC
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { addAsset, placeClip, setClipProps } from "../../web/src/editor/edit_ops";
import { buildTimelineExport, FILTER_PLACEHOLDER } from "../../web/src/editor/export_graph";
import { formatNumber as num } from "../../web/src/editor/number_text";
import { newProject, type EditorProject } from "../../web/src/editor/project";

const args = process.argv.slice(2).filter((a) => a !== "--");
const [clipsText, secondsText, widthText, heightText, outDir, ...media] = args;
const music = media.pop() ?? "";
const still = media.pop() ?? "";
const videos = media;
const FPS = 24;
const SOURCE_SECONDS = 30;
const width = Number(widthText);
const height = Number(heightText);
const perTrack = Math.round(Number(clipsText) / 4);
const frames = Math.round(Number(secondsText) * FPS);
const step = frames / perTrack;
const dir = outDir ?? ".";

// V1: full-frame pieces of the videos in turn, each with its sound on A1; V2: a small picture over
// the first half of each step, from the videos and the still; A2: pieces of the music under it all.
// Each file's pieces go forward through it, as when a long take is cut up.
interface Cut {
  track: "V1" | "V2" | "A2";
  file: string;
  start: number;
  length: number;
  inPoint: number;
}
const cuts: Cut[] = [];
const readAt = new Map<string, number>();
function cut(track: Cut["track"], file: string, start: number, length: number): void {
  const key = `${track} ${file}`;
  const at = readAt.get(key) ?? 0;
  // A still's pieces read its looped picture one after another.
  const inPoint = file === still ? at : at % (SOURCE_SECONDS * FPS - length);
  readAt.set(key, at + length + 7);
  cuts.push({ track, file, start, length, inPoint });
}
for (let k = 0; k < perTrack; k++) {
  const start = Math.round(k * step);
  const end = Math.round((k + 1) * step);
  cut("V1", videos[k % videos.length] ?? "", start, end - start);
  const small = k % 4 === 3 ? still : (videos[(k + 2) % videos.length] ?? "");
  cut("V2", small, start, Math.max(1, Math.round((end - start) / 2)));
  cut("A2", music, start, end - start);
}

function editorProject(): EditorProject {
  let p = newProject("Bench", FPS, width, height);
  const ids = new Map<string, string>();
  for (const file of [...videos, still, music]) {
    const kind = file === still ? "image" : file === music ? "audio" : "video";
    const added = addAsset(p, file, file, kind, SOURCE_SECONDS, width, height, FPS, kind !== "image");
    p = added.project;
    ids.set(file, added.assetId);
  }
  const track = { V1: "t1", V2: "t2", A2: "t4" };
  for (const c of cuts) {
    const placed = placeClip(p, track[c.track], ids.get(c.file) ?? "", c.start, c.track === "V1");
    p = placed.project;
    const group = p.tracks
      .flatMap((t) => t.clips)
      .filter((clip) => clip.start === c.start && clip.assetId === ids.get(c.file));
    for (const clip of group) {
      clip.inPoint = c.file === still ? 0 : c.inPoint;
      clip.duration = c.length;
    }
    if (c.track === "V2") p = setClipProps(p, placed.clipId, { transform: { scale: 0.4, x: 0.25, y: -0.25 } });
  }
  return p;
}

// The plain run: one input per file and track, each piece cut from it, gaps as transparent or
// silent stretches, one concatenation per track.
function plainRun(out: string): { filter: string; args: string[] } {
  const inputs: string[] = [];
  const chains: string[] = [];
  const s = (f: number) => num(f / FPS);
  const branches = new Map<string, string[]>();
  // Pictures are decoded on as many threads as the export's: a thread per core in each of the
  // inputs open at once would cost memory that either run could spare, and neither run the slower.
  // The still is read once and its frame repeated, as the export reads it.
  const stills = new Set<string>();
  const open = (key: string, file: string, image: boolean, stream: "v" | "a") => {
    if (branches.has(key)) return;
    if (image) stills.add(key);
    if (stream === "v") inputs.push("-threads", "4");
    inputs.push("-i", file);
    branches.set(key, []);
  };
  let n = 0;
  const segments: Record<string, string[]> = { V1: [], V2: [], A1: [], A2: [] };
  const reached: Record<string, number> = { V1: 0, V2: 0, A1: 0, A2: 0 };
  const piece = (track: string, c: Cut, stream: "v" | "a") => {
    const key = `${track} ${c.file} ${stream}`;
    open(key, c.file, c.file === still, stream);
    const label = `[s${n}]`;
    branches.get(key)?.push(label);
    const gap = c.start - (reached[track] ?? 0);
    reached[track] = c.start + c.length;
    const range = `start=${s(c.inPoint)}:end=${s(c.inPoint + c.length)}`;
    const small = `${width * 0.4}x${height * 0.4}`;
    if (stream === "a") {
      if (gap > 0) chains.push(`anullsrc=r=48000:cl=stereo,atrim=end_sample=${Math.round((gap / FPS) * 48000)}[g${n}]`);
      chains.push(
        `${label}atrim=${range},asetpts=PTS-STARTPTS,aformat=sample_rates=48000:channel_layouts=stereo[p${n}]`,
      );
    } else {
      const size = track === "V2" ? small : `${width}x${height}`;
      if (gap > 0) chains.push(`color=c=black@0:s=${size}:r=${FPS}:d=${s(gap)},format=yuva420p[g${n}]`);
      const fit = track === "V2" ? `,scale=${small.replace("x", ":")}:threads=1,setsar=1,format=yuva420p` : "";
      chains.push(`${label}trim=${range},setpts=PTS-STARTPTS${fit}[p${n}]`);
    }
    if (gap > 0) segments[track]?.push(`[g${n}]`);
    segments[track]?.push(`[p${n}]`);
    n++;
  };
  for (const c of cuts) {
    if (c.track === "V1") {
      piece("V1", c, "v");
      piece("A1", c, "a");
    } else piece(c.track, c, c.track === "A2" ? "a" : "v");
  }
  const splits = [...branches].map(([key, labels], i) => {
    const stream = key.endsWith(" a") ? "a" : "v";
    const repeat = stills.has(key) ? `loop=loop=-1:size=1,setpts=N/(${FPS}*TB),` : "";
    return `[${i}:${stream}]${repeat}${stream === "v" ? "split" : "asplit"}=${labels.length}${labels.join("")}`;
  });
  chains.unshift(...splits);
  const length = s(frames);
  const join = (track: string, v: number, a: number) =>
    `${(segments[track] ?? []).join("")}concat=n=${segments[track]?.length}:v=${v}:a=${a}`;
  chains.push(`color=c=black:s=${width}x${height}:r=${FPS}:d=${length}[base]`);
  chains.push(`${join("V1", 1, 0)}[t1]`, `${join("V2", 1, 0)}[t2]`);
  const x = width * 0.25 + (width - width * 0.4) / 2;
  const y = -height * 0.25 + (height - height * 0.4) / 2;
  chains.push(
    `[base][t1]overlay=eof_action=pass[b1]`,
    `[b1][t2]overlay=x=${x}:y=${y}:eof_action=pass,format=yuv420p[vout]`,
  );
  chains.push(`${join("A1", 0, 1)}[m1]`, `${join("A2", 0, 1)}[m2]`);
  chains.push(`anullsrc=r=48000:cl=stereo,atrim=0:${length}[bed]`);
  chains.push(`[bed][m1][m2]amix=inputs=3:duration=first:normalize=0[aout]`);
  const encode = ["-map", "[vout]", "-map", "[aout]", "-r", String(FPS), "-c:v", "libx264", "-preset", "medium"];
  encode.push("-crf", "19", "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k", "-ar", "48000");
  encode.push("-movflags", "+faststart", "-t", length);
  return {
    filter: chains.join(";\n"),
    args: [
      "-y",
      "-hide_banner",
      "-nostats",
      "-v",
      "error",
      ...inputs,
      "-filter_complex_script",
      FILTER_PLACEHOLDER,
      ...encode,
      out,
    ],
  };
}

const project = editorProject();
const request = buildTimelineExport(project, { out: join(dir, "editor.mp4"), codec: "x264" });
writeFileSync(join(dir, "request.json"), JSON.stringify(request));
writeFileSync(join(dir, "plain.json"), JSON.stringify(plainRun(join(dir, "plain.mp4"))));
const clipCount = project.tracks.reduce((sum, t) => sum + t.clips.length, 0);
const inputCount = request.args.filter((a) => a === "-i").length;
console.log(`${clipCount} clips, ${inputCount} inputs`);
