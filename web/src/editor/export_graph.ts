// Turns a project into one ffmpeg run: every visible clip laid over a black base, every audible
// clip mixed over a silent bed. The backend writes `filter` to a script file and puts its path
// where "@FILTER@" stands in `args`.
import { filterOptionValue } from "./filter_escape";
import { gradeTables } from "./grade_maths";
import { formatNumber as num } from "./number_text";
import {
  clipAsset,
  clipEnd,
  isNeutralGrade,
  normalizeGrade,
  timelineEnd,
  type ClipGrade,
  type EditorAsset,
  type EditorClip,
  type EditorProject,
  type PowerWindow,
} from "./project";

export type ExportCodec = "h264" | "hevc" | "av1" | "x264";

export interface ExportOptions {
  out: string;
  codec?: ExportCodec;
  quality?: number;
  audioBitrate?: string;
}

export interface ExportRequest {
  filter: string;
  args: string[];
  seconds: number;
}

export const FILTER_PLACEHOLDER = "@FILTER@";

// Debian's ffmpeg 5.1 reads a filter graph from a file only through this option; newer ones
// still accept it.
const FILTER_SCRIPT_OPTION = "-filter_complex_script";

function codecArgs(codec: ExportCodec, q: string): string[] {
  switch (codec) {
    case "h264":
      return [
        "-c:v",
        "h264_nvenc",
        "-preset",
        "p5",
        "-tune",
        "hq",
        "-rc",
        "vbr",
        "-cq",
        q,
        "-b:v",
        "0",
        "-profile:v",
        "high",
      ];
    case "hevc":
      return [
        "-c:v",
        "hevc_nvenc",
        "-preset",
        "p5",
        "-tune",
        "hq",
        "-rc",
        "vbr",
        "-cq",
        q,
        "-b:v",
        "0",
        "-tag:v",
        "hvc1",
      ];
    case "av1":
      return ["-c:v", "av1_nvenc", "-preset", "p5", "-rc", "vbr", "-cq", q, "-b:v", "0"];
    case "x264":
      return ["-c:v", "libx264", "-preset", "medium", "-crf", q, "-profile:v", "high"];
  }
}

function whole(value: number, what: string): string {
  if (!Number.isInteger(value) || value <= 0) throw new Error(`The project's ${what} must be a whole number above 0.`);
  return String(value);
}

/** Tempo filters for a speed; atempo takes 0.5 to 2 per stage. */
export function atempoChain(speed: number): string[] {
  const chain: string[] = [];
  let s = speed;
  while (s > 2) {
    chain.push("atempo=2");
    s /= 2;
  }
  while (s < 0.5) {
    chain.push("atempo=0.5");
    s *= 2;
  }
  if (s !== 1) chain.push(`atempo=${num(s)}`);
  return chain;
}

export function windowMaskExpr(win: PowerWindow): string {
  const n4 = (v: number) => num(v, 4);
  const rx = n4(Math.max(0.01, win.rx));
  const ry = n4(Math.max(0.01, win.ry));
  const soft = n4(Math.max(0.01, win.soft));
  const a = `clip((1-hypot((X/W-${n4(win.x)})/${rx},(Y/H-${n4(win.y)})/${ry}))/${soft},0,1)`;
  return win.invert ? `255*(1-${a})` : `255*${a}`;
}

/** One clip's grade as filters; none for a neutral grade. */
export function gradeFilters(grade: ClipGrade): string[] {
  if (isNeutralGrade(grade)) return [];
  const points = (table: number[]) => table.map((v, i) => `${num(i / 16)}/${num(v)}`).join(" ");
  const [r, g, b] = gradeTables(grade, 17).map(points);
  const filters = [`curves=r='${r}':g='${g}':b='${b}'`];
  if (grade.saturation !== 1 || grade.hue !== 0) filters.push(`hue=h=${num(grade.hue)}:s=${num(grade.saturation)}`);
  if (grade.lut !== "") filters.push(`lut3d=file=${filterOptionValue(grade.lut)}`);
  return filters;
}

function sameFile(a: string, b: string): boolean {
  const plain = (p: string) => p.replace(/\\/g, "/").replace(/\/+/g, "/").toLowerCase();
  return plain(a) === plain(b);
}

// ffmpeg reads "name:rest" as a protocol (http:, concat:, subfile:...); a project file from
// elsewhere must not turn a media path into one.
function inputPath(path: string): string {
  return `file:${path}`;
}

class GraphBuilder {
  readonly args: string[] = ["-y", "-hide_banner", "-nostats"];
  readonly chains: string[] = [];
  private inputs = 0;
  private overlays = 0;
  private readonly sounds: string[] = [];
  private readonly fps: string;
  private readonly width: string;
  private readonly height: string;

  constructor(private readonly project: EditorProject) {
    this.fps = num(project.fps);
    this.width = whole(project.width, "width");
    this.height = whole(project.height, "height");
  }

  private seconds(frames: number): number {
    return frames / this.project.fps;
  }

  private addInput(clip: EditorClip, asset: EditorAsset): number {
    if (asset.kind === "image") {
      const length = this.seconds(clip.duration) + 0.5;
      this.args.push("-loop", "1", "-framerate", this.fps, "-t", num(length), "-i", inputPath(asset.path));
    } else {
      const length = this.seconds(clip.duration * clip.speed);
      this.args.push("-ss", num(this.seconds(clip.inPoint)), "-t", num(length), "-i", inputPath(asset.path));
    }
    return this.inputs++;
  }

  base(length: number): void {
    this.chains.push(
      `color=c=black:s=${this.width}x${this.height}:r=${this.fps}:d=${num(length)},format=yuv420p[base0]`,
    );
  }

  picture(clip: EditorClip, asset: EditorAsset): void {
    const i = this.addInput(clip, asset);
    const grade = normalizeGrade(clip.grade);
    const { scale, x, y, opacity } = clip.transform;
    // A still has no motion to speed up; dividing its timestamps would cut it short.
    const timing = asset.kind === "image" ? "setpts=PTS-STARTPTS" : `setpts=(PTS-STARTPTS)/${num(clip.speed)}`;
    const head = [`fps=${this.fps}`, timing, `scale=${this.width}:${this.height}:force_original_aspect_ratio=decrease`];
    if (scale !== 1) head.push(`scale=trunc(iw*${num(scale)}/2)*2:trunc(ih*${num(scale)}/2)*2`);
    const graded = gradeFilters(grade);
    let from = `[${i}:v]`;
    let chain = [...head, ...graded];
    if (graded.length > 0 && grade.win.on) {
      const mask = windowMaskExpr(grade.win);
      this.chains.push(`[${i}:v]${head.join(",")},format=gbrp,split=3[wa${i}][wb${i}][wc${i}]`);
      this.chains.push(`[wb${i}]${graded.join(",")},format=gbrp[wg${i}]`);
      this.chains.push(`[wc${i}]geq=r='${mask}':g='${mask}':b='${mask}'[wm${i}]`);
      this.chains.push(`[wa${i}][wg${i}][wm${i}]maskedmerge[wd${i}]`);
      from = `[wd${i}]`;
      chain = [];
    }
    const start = this.seconds(clip.start);
    const end = this.seconds(clipEnd(clip));
    chain.push("format=rgba");
    if (opacity !== 1) chain.push(`colorchannelmixer=aa=${num(opacity)}`);
    if (clip.fadeIn > 0) chain.push(`fade=t=in:st=0:d=${num(this.seconds(clip.fadeIn))}:alpha=1`);
    if (clip.fadeOut > 0) {
      const at = num(this.seconds(clip.duration - clip.fadeOut));
      chain.push(`fade=t=out:st=${at}:d=${num(this.seconds(clip.fadeOut))}:alpha=1`);
    }
    chain.push(`setpts=PTS+${num(start)}/TB`);
    this.chains.push(`${from}${chain.join(",")}[v${i}]`);
    const k = this.overlays++;
    const position = `x='(W-w)/2+${num(x * this.project.width)}':y='(H-h)/2+${num(y * this.project.height)}'`;
    const enable = `enable='between(t,${num(start)},${num(end)})'`;
    this.chains.push(`[base${k}][v${i}]overlay=${position}:${enable}:eof_action=pass:format=auto[base${k + 1}]`);
  }

  pictureEnd(): void {
    this.chains.push(`[base${this.overlays}]format=yuv420p[vout]`);
  }

  sound(clip: EditorClip, asset: EditorAsset): void {
    const i = this.addInput(clip, asset);
    const chain = [
      "aformat=sample_rates=48000:channel_layouts=stereo",
      "asetpts=PTS-STARTPTS",
      ...atempoChain(clip.speed),
    ];
    if (clip.volume !== 1) chain.push(`volume=${num(clip.volume)}`);
    if (clip.fadeIn > 0) chain.push(`afade=t=in:st=0:d=${num(this.seconds(clip.fadeIn))}`);
    if (clip.fadeOut > 0) {
      const at = num(this.seconds(clip.duration - clip.fadeOut));
      chain.push(`afade=t=out:st=${at}:d=${num(this.seconds(clip.fadeOut))}`);
    }
    const delay = Math.round(this.seconds(clip.start) * 1000);
    if (delay > 0) chain.push(`adelay=${delay}|${delay}`);
    this.chains.push(`[${i}:a]${chain.join(",")}[a${i}]`);
    this.sounds.push(`[a${i}]`);
  }

  mix(length: number): void {
    this.chains.push(`anullsrc=r=48000:cl=stereo,atrim=0:${num(length)}[bed]`);
    const inputs = this.sounds.length + 1;
    this.chains.push(
      `[bed]${this.sounds.join("")}amix=inputs=${inputs}:duration=first:normalize=0,atrim=0:${num(length)}[aout]`,
    );
  }
}

function sortedClips(clips: readonly EditorClip[]): EditorClip[] {
  return [...clips].sort((a, b) => a.start - b.start);
}

export function buildTimelineExport(project: EditorProject, options: ExportOptions): ExportRequest {
  const end = timelineEnd(project);
  if (end <= 0) throw new Error("Nothing on the timeline to export.");
  if (project.assets.some((a) => sameFile(a.path, options.out))) {
    throw new Error("The export would overwrite one of the project's own media files. Choose another file name.");
  }
  const quality = options.quality ?? 19;
  if (!Number.isInteger(quality) || quality < 0 || quality > 51)
    throw new Error("Export quality must be between 0 and 51");
  const audioBitrate = options.audioBitrate ?? "256k";
  if (!/^\d+k?$/.test(audioBitrate)) throw new Error("The audio bit rate must be a number of kbit/s such as 256k.");
  const length = end / project.fps;
  const graph = new GraphBuilder(project);
  graph.base(length);
  const videoTracks = project.tracks.filter((t) => t.kind === "video" && !t.muted).reverse();
  for (const track of videoTracks) {
    for (const clip of sortedClips(track.clips)) {
      const asset = clipAsset(project, clip);
      if (asset.kind !== "audio") graph.picture(clip, asset);
    }
  }
  graph.pictureEnd();
  for (const track of project.tracks.filter((t) => t.kind === "audio" && !t.muted)) {
    for (const clip of sortedClips(track.clips)) {
      const asset = clipAsset(project, clip);
      if (asset.hasAudio) graph.sound(clip, asset);
    }
  }
  graph.mix(length);
  const args = [
    ...graph.args,
    FILTER_SCRIPT_OPTION,
    FILTER_PLACEHOLDER,
    "-map",
    "[vout]",
    "-map",
    "[aout]",
    "-r",
    num(project.fps),
    ...codecArgs(options.codec ?? "h264", String(quality)),
    "-pix_fmt",
    "yuv420p",
    "-c:a",
    "aac",
    "-b:a",
    audioBitrate,
    "-ar",
    "48000",
    "-movflags",
    "+faststart",
    "-t",
    num(length),
    "-progress",
    "pipe:1",
    options.out,
  ];
  return { filter: graph.chains.join(";\n"), args, seconds: length };
}
