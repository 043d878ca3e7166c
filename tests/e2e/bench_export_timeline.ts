// Writes the two sides of the export benchmark for a generated timeline of CLIPS clips over SECONDS
// seconds: the editor_export request the interface builds, and a plain ffmpeg run drawing the same
// picture by hand (each track's pieces and gaps concatenated, the tracks laid from the last in the
// list up so that the first ends on top, the sound tracks mixed, the same encoder settings).
// Usage: vite-node tests/e2e/bench_export_timeline.ts -- LAYOUT CLIPS SECONDS WIDTH HEIGHT OUT_DIR VIDEO... STILL MUSIC...
// LAYOUT is "four" (one music file) or "eight" (three), the tracks below.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { addAsset, placeClip, setClipProps } from "../../web/src/editor/edit_ops";
import { buildTimelineExport, FILTER_PLACEHOLDER } from "../../web/src/editor/export_graph";
import { formatNumber as num } from "../../web/src/editor/number_text";
import { newProject, nextId, type EditorProject, type TrackKind } from "../../web/src/editor/project";

const args = process.argv.slice(2).filter((a) => a !== "--");
const [layoutName, clipsText, secondsText, widthText, heightText, outDir, ...media] = args;
const FPS = 24;
const SOURCE_SECONDS = 30;
const width = Number(widthText);
const height = Number(heightText);
const frames = Math.round(Number(secondsText) * FPS);
const dir = outDir ?? ".";

/** A moved picture: the transform's scale and offsets. */
interface Place {
  scale: number;
  x: number;
  y: number;
}

interface Track {
  name: string;
  kind: TrackKind;
}

/** One clip: where it shows, and how. `linked` clips bring their sound onto the first audio track. */
interface Cut {
  track: string;
  file: string;
  start: number;
  length: number;
  inPoint: number;
  linked?: boolean;
  place?: Place;
  fade?: number;
}

interface Layout {
  tracks: Track[];
  /** Pieces of music the last arguments name, after the still. */
  musicFiles: number;
  /** Clips a step gives, linked sound included. */
  clipsPerStep: number;
  /** The cuts of step k, which spans the frames from `start` to `end`. */
  step(k: number, start: number, end: number): Omit<Cut, "inPoint">[];
}

const music: string[] = [];
const layouts: Record<string, Layout> = {
  // V1: full-frame pieces of the videos in turn, each with its sound on A1; V2: a small picture over
  // the first half of each step, from the videos and the still; A2: pieces of the music under it all.
  four: {
    tracks: [
      { name: "V1", kind: "video" },
      { name: "V2", kind: "video" },
      { name: "A1", kind: "audio" },
      { name: "A2", kind: "audio" },
    ],
    musicFiles: 1,
    clipsPerStep: 4,
    step: (k, start, end) => [
      { track: "V1", file: video(k), start, length: end - start, linked: true },
      {
        track: "V2",
        file: k % 4 === 3 ? still() : video(k + 2),
        start,
        length: Math.max(1, Math.round((end - start) / 2)),
        place: { scale: 0.4, x: 0.25, y: -0.25 },
      },
      { track: "A2", file: music[0] ?? "", start, length: end - start },
    ],
  },
  // V1: full-frame pieces of the videos over the first three quarters of each step, their sound on
  // A1; V2 and V3: small pictures with fades, from a third and from half way through each step; V4:
  // the still under it all; M1-M3: pieces of three pieces of music.
  eight: {
    tracks: [
      { name: "V1", kind: "video" },
      { name: "V2", kind: "video" },
      { name: "V3", kind: "video" },
      { name: "V4", kind: "video" },
      { name: "A1", kind: "audio" },
      { name: "M1", kind: "audio" },
      { name: "M2", kind: "audio" },
      { name: "M3", kind: "audio" },
    ],
    musicFiles: 3,
    clipsPerStep: 8,
    step: (k, start, end) => {
      const length = end - start;
      const from = (share: number) => start + Math.round(length * share);
      const fade = Math.min(2, Math.floor(length / 4));
      return [
        { track: "V1", file: video(k), start, length: from(3 / 4) - start, linked: true },
        {
          track: "V2",
          file: video(k + 1),
          start: from(1 / 3),
          length: end - from(1 / 3),
          place: { scale: 0.4, x: 0.25, y: -0.25 },
          fade,
        },
        {
          track: "V3",
          file: video(k + 3),
          start: from(1 / 2),
          length: end - from(1 / 2),
          place: { scale: 0.3, x: -0.25, y: 0.25 },
          fade,
        },
        { track: "V4", file: still(), start, length },
        ...music.map((file, i) => ({ track: `M${i + 1}`, file, start, length })),
      ];
    },
  },
};
function chosenLayout(): Layout {
  const chosen = layouts[layoutName ?? ""];
  if (!chosen) throw new Error(`unknown layout ${layoutName}: four or eight`);
  return chosen;
}
const layout = chosenLayout();
music.push(...media.splice(-layout.musicFiles));
const stillFile = media.pop() ?? "";
const videos = media;
function video(k: number): string {
  return videos[k % videos.length] ?? "";
}
function still(): string {
  return stillFile;
}

// Each file's pieces on a track go forward through it, as when a long take is cut up, and start
// again from its beginning when they reach its end.
const cuts: Cut[] = [];
const readAt = new Map<string, number>();
const perTrack = Math.round(Number(clipsText) / layout.clipsPerStep);
const stepLength = frames / perTrack;
for (let k = 0; k < perTrack; k++) {
  for (const c of layout.step(k, Math.round(k * stepLength), Math.round((k + 1) * stepLength))) {
    const key = `${c.track} ${c.file}`;
    const at = readAt.get(key) ?? 0;
    // A still's pieces read its looped picture one after another.
    const inPoint = c.file === stillFile ? at : at % (SOURCE_SECONDS * FPS - c.length);
    readAt.set(key, at + c.length + 7);
    cuts.push({ ...c, inPoint });
  }
}

function editorProject(): EditorProject {
  let p = newProject("Bench", FPS, width, height);
  p.tracks = layout.tracks.map(({ name, kind }) => ({
    id: nextId(p, "t"),
    kind,
    name,
    muted: false,
    locked: false,
    clips: [],
  }));
  const trackIds = new Map(p.tracks.map((t) => [t.name, t.id]));
  const ids = new Map<string, string>();
  for (const file of [...videos, stillFile, ...music]) {
    const kind = file === stillFile ? "image" : music.includes(file) ? "audio" : "video";
    const added = addAsset(p, file, file, kind, SOURCE_SECONDS, width, height, FPS, kind !== "image");
    p = added.project;
    ids.set(file, added.assetId);
  }
  for (const c of cuts) {
    const placed = placeClip(p, trackIds.get(c.track) ?? "", ids.get(c.file) ?? "", c.start, c.linked === true);
    p = placed.project;
    const clip = p.tracks.flatMap((t) => t.clips).find((found) => found.id === placed.clipId);
    const group = p.tracks
      .flatMap((t) => t.clips)
      .filter((found) => found === clip || (clip?.linkId !== undefined && found.linkId === clip.linkId));
    for (const member of group) {
      member.inPoint = c.file === stillFile ? 0 : c.inPoint;
      member.duration = c.length;
    }
    if (c.place) p = setClipProps(p, placed.clipId, { transform: c.place });
    if (c.fade) p = setClipProps(p, placed.clipId, { fadeIn: c.fade, fadeOut: c.fade });
  }
  return p;
}

/** The size a moved picture is shown at: the whole frame scaled about its centre, in even pixels. */
function placedSize(place: Place): { w: number; h: number } {
  const even = (side: number) => Math.trunc((side * place.scale) / 2) * 2;
  return { w: even(width), h: even(height) };
}

// The plain run: an input per file and track (another once the pieces start again from the file's
// beginning), each piece cut from it by frame or time, gaps as transparent or silent stretches, one
// concatenation per track.
function plainRun(out: string, threads: string): { filter: string; args: string[] } {
  const inputs: string[] = [];
  const chains: string[] = [];
  const s = (f: number) => num(f / FPS);
  const branches = new Map<string, { labels: string[]; still: boolean; stream: "v" | "a" }>();
  const passes = new Map<string, { pass: number; reached: number }>();
  // Pictures are decoded on as many threads as the export's: a thread per core in each of the
  // inputs open at once would cost memory that either run could spare, and neither run the slower.
  // The still is read and fitted once and its frame repeated, as the export reads it.
  const open = (c: Cut, track: string, stream: "v" | "a"): string => {
    const file = `${track} ${c.file} ${stream}`;
    const seen = passes.get(file) ?? { pass: 0, reached: 0 };
    if (c.inPoint < seen.reached) seen.pass++;
    seen.reached = c.inPoint + c.length;
    passes.set(file, seen);
    const key = `${file} ${seen.pass}`;
    if (!branches.has(key)) {
      if (stream === "v") inputs.push("-threads", threads);
      inputs.push("-i", c.file);
      branches.set(key, { labels: [], still: c.file === stillFile, stream });
    }
    return key;
  };
  let n = 0;
  const segments = new Map<string, string[]>();
  const reached = new Map<string, number>();
  const piece = (track: string, c: Cut, stream: "v" | "a") => {
    const label = `[s${n}]`;
    branches.get(open(c, track, stream))?.labels.push(label);
    const gap = c.start - (reached.get(track) ?? 0);
    reached.set(track, c.start + c.length);
    const parts = segments.get(track) ?? [];
    segments.set(track, parts);
    if (stream === "a") {
      const range = `start=${s(c.inPoint)}:end=${s(c.inPoint + c.length)}`;
      if (gap > 0) chains.push(`anullsrc=r=48000:cl=stereo,atrim=end_sample=${Math.round((gap / FPS) * 48000)}[g${n}]`);
      chains.push(
        `${label}atrim=${range},asetpts=PTS-STARTPTS,aformat=sample_rates=48000:channel_layouts=stereo[p${n}]`,
      );
    } else {
      const size = c.place ? placedSize(c.place) : { w: width, h: height };
      const clear = `color=c=black@0:s=${size.w}x${size.h}:r=${FPS},format=yuva420p`;
      if (gap > 0) chains.push(`${clear},trim=end_frame=${gap}[g${n}]`);
      const chain = [`trim=start_frame=${c.inPoint}:end_frame=${c.inPoint + c.length}`, "setpts=PTS-STARTPTS"];
      if (c.place) {
        chain.push(`scale=trunc(iw*${size.w}/${width}/2)*2:trunc(ih*${size.h}/${height}/2)*2:threads=1`);
        chain.push(`format=yuva420p,pad=${size.w}:${size.h}:(ow-iw)/2:(oh-ih)/2:color=black@0,setsar=1`);
      } else if (c.file !== stillFile) {
        // With an alpha plane, so that the track's gaps stay clear once its pieces are joined.
        chain.push("format=yuva420p");
      }
      if (c.fade) {
        chain.push(`fade=t=in:st=0:d=${s(c.fade)}:alpha=1`);
        chain.push(`fade=t=out:st=${s(c.length - c.fade)}:d=${s(c.fade)}:alpha=1`);
      }
      chains.push(`${label}${chain.join(",")}[p${n}]`);
    }
    if (gap > 0) parts.push(`[g${n}]`);
    parts.push(`[p${n}]`);
    n++;
  };
  const [firstSound] = layout.tracks.filter((t) => t.kind === "audio");
  for (const c of cuts) {
    const sound = layout.tracks.find((t) => t.name === c.track)?.kind === "audio";
    piece(c.track, c, sound ? "a" : "v");
    if (c.linked && firstSound) piece(firstSound.name, c, "a");
  }
  const fit = `scale=${width}:${height}:force_original_aspect_ratio=decrease`;
  const frame = `format=yuva420p,pad=${width}:${height}:(ow-iw)/2:(oh-ih)/2:color=black@0,setsar=1`;
  // A still shown moved is fitted once and framed at its shown size; shown whole, framed at once.
  const stillFramed = cuts.some((c) => c.file === stillFile && !c.place);
  const splits = [...branches.values()].map(({ labels, still, stream }, i) => {
    const repeat = still ? `${fit},${stillFramed ? `${frame},` : ""}loop=loop=-1:size=1,setpts=N/(${FPS}*TB),` : "";
    return `[${i}:${stream}]${repeat}${stream === "v" ? "split" : "asplit"}=${labels.length}${labels.join("")}`;
  });
  chains.unshift(...splits);
  const length = s(frames);
  const join = (track: string, v: number, a: number) => {
    const parts = segments.get(track) ?? [];
    return `${parts.join("")}concat=n=${parts.length}:v=${v}:a=${a}`;
  };
  chains.push(`color=c=black:s=${width}x${height}:r=${FPS}:d=${length}[base]`);
  // The first track in the list ends on top, so the tracks are laid from the last one up.
  const pictures = layout.tracks.filter((t) => t.kind === "video").reverse();
  let below = "[base]";
  pictures.forEach((track, i) => {
    const place = cuts.find((c) => c.track === track.name)?.place;
    const size = place ? placedSize(place) : { w: width, h: height };
    const at = place
      ? `x=${(width - size.w) / 2 + place.x * width}:y=${(height - size.h) / 2 + place.y * height}:`
      : "";
    chains.push(`${join(track.name, 1, 0)}[t${i}]`, `${below}[t${i}]overlay=${at}eof_action=pass[b${i}]`);
    below = `[b${i}]`;
  });
  chains.push(`${below}format=yuv420p[vout]`);
  const sounds = layout.tracks.filter((t) => t.kind === "audio");
  sounds.forEach((track, i) => chains.push(`${join(track.name, 0, 1)}[m${i}]`));
  chains.push(`anullsrc=r=48000:cl=stereo,atrim=0:${length}[bed]`);
  const mixed = sounds.map((_, i) => `[m${i}]`).join("");
  chains.push(`[bed]${mixed}amix=inputs=${sounds.length + 1}:duration=first:normalize=0[aout]`);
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
// As the Editor asks for it on the CPU encoder.
const request = {
  ...buildTimelineExport(project, { out: join(dir, "editor.mp4") }),
  codec: "h264",
  quality: "19",
  cpu: true,
};
writeFileSync(join(dir, "request.json"), JSON.stringify(request));
const threads = request.args[request.args.indexOf("-threads") + 1] ?? "4";
writeFileSync(join(dir, "plain.json"), JSON.stringify(plainRun(join(dir, "plain.mp4"), threads)));
const clipCount = project.tracks.reduce((sum, t) => sum + t.clips.length, 0);
const inputCount = request.args.filter((a) => a === "-i").length;
console.log(`${clipCount} clips on ${project.tracks.length} tracks, ${inputCount} inputs`);
