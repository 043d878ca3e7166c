// Turns a project into one ffmpeg run: every visible clip laid over a black base, every audible
// clip mixed over a silent bed. Each track's clips are joined in time order and the tracks laid
// over one another, so every frame passes one overlay per track and place a clip is moved to, not
// one per clip. The backend writes `filter` to a script file and puts its path
// where "@FILTER@" stands in `args`; it adds the codec's encoder arguments and refuses an output that
// is one of the inputs.
import { filterOptionValue } from "./filter_escape";
import { gradeTables } from "./grade_maths";
import { planReaders, trackLanes, type Piece, type Reader } from "./export_plan";
import { formatNumber as num } from "./number_text";
import {
  clipAsset,
  clipEnd,
  isNeutralGrade,
  normalizeGrade,
  timelineEnd,
  type ClipGrade,
  type EditorClip,
  type EditorProject,
  type PowerWindow,
} from "./project";
import { HostFailure } from "../host/bridge";
import { pageFault } from "../core/page_fault";

export interface ExportOptions {
  out: string;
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

function whole(value: number, what: string): string {
  if (!Number.isInteger(value) || value <= 0)
    throw new HostFailure(`The project's ${what} must be a whole number above 0.`, "invalid_input");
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

// ffmpeg reads "name:rest" as a protocol (http:, concat:, subfile:...); a project file from
// elsewhere must not turn a media path into one.
function inputPath(path: string): string {
  return `file:${path}`;
}

// An HDR picture (PQ or HLG) tone-mapped to SDR bt709, in which the timeline is laid, graded and
// tagged: its levels read as SDR came out with wrong colours and tones. The viewer maps it alike.
const TONE_MAPPED = [
  "zscale=t=linear:npl=100",
  "format=gbrpf32le",
  "zscale=p=bt709",
  "tonemap=hable:desat=0:peak=10",
  "zscale=t=bt709:m=bt709:r=tv",
  "format=yuv420p",
];
// The export's picture is SDR, its levels and primaries bt709's, and tagged so. Its matrix is left
// untold: a clip's own passes through, a graded one's is the scaler's.
const SDR_TAGS = ["-color_primaries", "bt709", "-color_trc", "bt709"];

// A transparent full-frame picture, for a clip's offset and for the gaps between clips.
const CLEAR = "black@0";
// Clear frames for as long as they are asked for after a picture's last one.
const CLEAR_AFTER_END = `tpad=stop=-1:color=${CLEAR}`;
// The pictures are joined and laid over one another in this format: it keeps the alpha the overlay
// onto the 4:2:0 base reads without a conversion per frame.
const LAYER = "yuva420p";
// A scaler starts a thread per core unless told otherwise: thousands of threads for hundreds of clips.
const CONVERT = "scale=threads=1";
// So does a picture's decoder, each thread holding frames of its own. Every input stays open, its
// decoder's frames kept, until the export ends, however early its last clip does. Only a few inputs
// are read at a time and four threads keep each fed; past eight inputs the threads go down to one,
// so the frames held stay about those of eight inputs of four threads.
const MOST_DECODER_THREADS = 4;
const DECODER_THREADS_IN_ALL = 32;

/** The threads each picture input decodes on, when this many are open at once. */
export function decoderThreads(inputs: number): number {
  return Math.max(1, Math.min(MOST_DECODER_THREADS, Math.floor(DECODER_THREADS_IN_ALL / Math.max(1, inputs))));
}

/** Where a layer of a lane's clips is laid: the whole frame, or a moved clip's scaled frame. */
interface Place {
  width: number;
  height: number;
  /** The overlay's position options, ending in ":"; empty for the whole frame. */
  at: string;
}

// A clip with a power window grades its own picture before it is framed.
function windowed(clip: EditorClip): boolean {
  const grade = normalizeGrade(clip.grade);
  return grade.win.on && gradeFilters(grade).length > 0;
}

function moved(clip: EditorClip): boolean {
  const { scale, x, y } = clip.transform;
  return scale !== 1 || x !== 0 || y !== 0;
}

// A moved clip is laid at its own size where it shows; one with a power window is framed first.
function laidAlone(clip: EditorClip): boolean {
  return moved(clip) && !windowed(clip);
}

// A moved clip whose picture is not changed before it is scaled: its input is scaled and framed
// at its place once for all the clips it feeds, so no clip keeps frame buffers of its own.
function placedAsRead(clip: EditorClip): boolean {
  return laidAlone(clip) && isNeutralGrade(clip.grade) && clip.transform.opacity === 1;
}

/** Where a clip's frames come from: its stretch of an input, cut out by the segment filter. */
interface Source {
  label: string;
  piece: Piece;
  /** Framed for its layer already (the whole frame, or a moved clip's place), or only fitted. */
  framed: boolean;
  /** Frames (or samples) at the stretch's start that belong to no clip. */
  skip: number;
}

/** The segment filter that cuts a stream into stretches of these lengths, in frames or samples; none for one. */
function cutInto(stream: "v" | "a", lengths: readonly number[]): string {
  if (lengths.length < 2) return "";
  let point = 0;
  const points = lengths.slice(0, -1).map((length) => (point += length));
  return stream === "v" ? `,segment=frames='${points.join("|")}'` : `,asegment=samples='${points.join("|")}'`;
}

/** Stretches taken one after the other from one endless source, cut from it by one filter. */
class Stretches {
  private readonly labels: string[] = [];
  private readonly lengths: number[] = [];

  constructor(private readonly prefix: string) {}

  /** The label of the next stretch, of this many frames or samples. */
  take(length: number): string {
    const label = `[${this.prefix}${this.labels.length}]`;
    this.labels.push(label);
    this.lengths.push(length);
    return label;
  }

  /** Adds the chain that cuts the stretches taken from the source, if any were. */
  cut(chains: string[], stream: "v" | "a", source: string): void {
    if (this.labels.length === 0) return;
    const total = this.lengths.reduce((sum, length) => sum + length, 0);
    const end = stream === "v" ? `trim=end_frame=${total}` : `atrim=end_sample=${total}`;
    chains.push(`${source},${end}${cutInto(stream, this.lengths)}${this.labels.join("")}`);
  }
}

class GraphBuilder {
  readonly args: string[] = ["-y", "-hide_banner", "-nostats"];
  readonly chains: string[] = [];
  private inputs = 0;
  private layers = 0;
  private segments = 0;
  private readonly sounds: string[] = [];
  private readonly sources = new Map<EditorClip, Source>();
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

  private get fit(): string {
    return `scale=${this.width}:${this.height}:force_original_aspect_ratio=decrease`;
  }

  private get frame(): string {
    return this.frameOf(this.project.width, this.project.height);
  }

  /** A picture centred in a transparent frame of the size. */
  private frameOf(width: number, height: number): string {
    const even = (offset: string) => `2*floor(trunc(${offset})/2)`;
    const at = `x='${even("(ow-iw)/2")}':y='${even("(oh-ih)/2")}'`;
    return `format=${LAYER},pad=${num(width)}:${num(height)}:${at}:color=${CLEAR},setsar=1`;
  }

  /**
   * Opens each reader's input once, retimes it to the project's rate (a picture also fitted and,
   * unless `framed` is null, scaled to the place and padded to its frame) and cuts it into its
   * pieces with one segment filter: each frame goes to one piece or is dropped, and a piece ends
   * where the next stretch begins, so the input is read once however many clips it feeds.
   */
  openInputs(readers: readonly Reader[], stream: "v" | "a", place: Place | null = this.whole, threads = 1): void {
    const framed = place !== null;
    const framing = place ? this.framing(place) : [];
    for (const reader of readers) {
      const { asset } = reader;
      const still = asset.kind === "image";
      // One frame more than the pieces need, so the last piece never runs a frame short.
      const spare = reader.speed / this.project.fps;
      if (!still) this.args.push("-ss", num(reader.seek), "-t", num(reader.until - reader.seek + spare));
      if (stream === "v") this.args.push("-threads", String(threads));
      this.args.push("-i", inputPath(asset.path));
      const i = this.inputs++;
      // A source that runs short leaves the rest of its clips clear. Padded here, once per input,
      // every piece gets its whole length: a pad in each clip's chain would make one frame at
      // the clip's end, and keep its buffer until the export ends, for every clip.
      // Timed from the input's one zero point (where its seek lands), not from each stream's own first
      // frame: a camera's picture may start a little after its sound, and keeps that distance. A picture
      // that starts late holds its first frame until then; a sound is padded with silence.
      const retimed = [
        `setpts=PTS/${num(reader.speed)}`,
        ...(asset.transfer ? TONE_MAPPED : []),
        `fps=${this.fps}:start_time=0`,
        this.fit,
      ];
      const prepared = [...retimed, ...framing, ...(framed ? [CLEAR_AFTER_END] : [])];
      // A still is decoded, fitted and framed once and that one frame repeated at the project's
      // rate for as long as its clips take it.
      const repeated = [this.fit, ...framing, "loop=loop=-1:size=1", `setpts=N/(${this.fps}*TB)`];
      const prepare =
        stream === "a"
          ? [
              "aformat=sample_rates=48000:channel_layouts=stereo",
              "aresample=async=1:first_pts=0",
              ...atempoChain(reader.speed),
            ]
          : still
            ? repeated
            : prepared;
      // Where each piece starts and how long it is, in frames or samples of the retimed input.
      const unit = stream === "v" ? this.project.fps : 48000;
      // A piece's stretch also holds what lies between it and the piece before, which its own
      // chain drops: no frame of a later piece is ever cut out for nobody to take.
      const lengths: number[] = [];
      let reached = 0;
      const labels = reader.pieces.map((piece, k) => {
        const begin = Math.max(reached, Math.round((piece.from / reader.speed) * unit));
        const length =
          stream === "v" ? piece.clip.duration : this.sample(clipEnd(piece.clip)) - this.sample(piece.clip.start);
        lengths.push(begin + length - reached);
        const label = `[${stream}${i}_${k}]`;
        this.sources.set(piece.clip, { label, piece, framed, skip: begin - reached });
        reached = begin + length;
        return label;
      });
      // A padded input ends with its last piece, so its pieces are laid as they come, and no clip
      // needs filters of its own to stop: every filter of the graph is visited for each frame
      // any filter passes on, so a filter per clip would make the export's time grow with the
      // square of its length.
      const total = lengths.reduce((sum, length) => sum + length, 0);
      if (stream === "a") prepare.push("apad", `atrim=end_sample=${total}`);
      else if (framed) prepare.push(`trim=end_frame=${total}`);
      this.chains.push(`[${i}:${stream}]${prepare.join(",")}${cutInto(stream, lengths)}${labels.join("")}`);
    }
  }

  /** The whole frame's place. */
  get whole(): Place {
    return { width: this.project.width, height: this.project.height, at: "" };
  }

  /** A fitted picture scaled as the whole frame would be to the place's size, then framed in it. */
  private framing(place: Place): string[] {
    const { width, height } = this.project;
    if (place.width === width && place.height === height) return [this.frame];
    const size = `trunc(iw*${place.width}/${width}/2)*2:trunc(ih*${place.height}/${height}/2)*2`;
    return [`scale=${size}:threads=1`, this.frameOf(place.width, place.height)];
  }

  private source(clip: EditorClip): Source {
    const found = this.sources.get(clip);
    if (!found) throw pageFault(`clip ${clip.id} has no input`);
    return found;
  }

  base(length: number): void {
    this.chains.push(
      `color=c=black:s=${this.width}x${this.height}:r=${this.fps}:d=${num(length)},format=yuv420p[base0]`,
    );
  }

  /**
   * A lane's clips laid over the rest. Clips shown at one size and place are joined, with the gaps
   * before them, into one picture of that size laid once where they show, so a moved clip costs
   * the pixels it covers and not the whole frame's.
   */
  pictureLane(clips: readonly EditorClip[]): void {
    const layers = new Map<string, { place: Place; clips: EditorClip[] }>();
    for (const clip of clips) {
      const place = this.place(clip);
      const key = `${place.width}x${place.height} ${place.at}`;
      const layer = layers.get(key) ?? { place, clips: [] };
      layer.clips.push(clip);
      layers.set(key, layer);
    }
    // A lane's clips never overlap, so its layers may be laid in any order.
    for (const { place, clips: laid } of layers.values()) this.layer(place, laid);
  }

  /** The whole frame, or a moved clip's scaled frame where the move puts it. */
  place(clip: EditorClip): Place {
    const { width, height } = this.project;
    if (!laidAlone(clip)) return { width, height, at: "" };
    const { scale, x, y } = clip.transform;
    // The sizes ffmpeg gives the whole frame scaled about its centre.
    const scaled = (side: number) => Math.trunc((side * Number(num(scale))) / 2) * 2;
    const at = `x='(W-w)/2+${num(x * width)}':y='(H-h)/2+${num(y * height)}':`;
    return { width: scaled(width), height: scaled(height), at };
  }

  /**
   * Clips of one place and the gaps before them joined into one picture of the place's size. The
   * gaps and the frames that windowed moved clips are laid on are stretches of one clear picture,
   * cut one after the other.
   */
  private layer(place: Place, clips: readonly EditorClip[]): void {
    const k = this.layers++;
    const clear = new Stretches(`c${k}_`);
    const parts: string[] = [];
    let reached = 0;
    for (const clip of clips) {
      const gap = clip.start - reached;
      if (gap > 0) parts.push(clear.take(gap));
      parts.push(laidAlone(clip) ? this.placedPicture(clip, place) : this.picture(clip, clear));
      reached = clipEnd(clip);
    }
    const source = `color=c=${CLEAR}:s=${place.width}x${place.height}:r=${this.fps},format=${LAYER}`;
    clear.cut(this.chains, "v", source);
    // Each part holds exactly its frames, so the joined frames are numbered onto the timeline.
    this.chains.push(`${parts.join("")}concat=n=${parts.length}:v=1:a=0,setpts=N/(${this.fps}*TB)[lane${k}]`);
    // Blended in 4:2:0 straight onto the opaque base: "auto" would give the base an alpha plane
    // of its own, converting and blending it on every frame for the same picture.
    this.chains.push(`[base${k}][lane${k}]overlay=${place.at}eof_action=pass:format=yuv420[base${k + 1}]`);
  }

  /** The fades of a clip's picture, on its alpha. */
  private fades(clip: EditorClip): string[] {
    const fades: string[] = [];
    if (clip.fadeIn > 0) fades.push(`fade=t=in:st=0:d=${num(this.seconds(clip.fadeIn))}:alpha=1`);
    if (clip.fadeOut > 0) {
      const at = num(this.seconds(clip.duration - clip.fadeOut));
      fades.push(`fade=t=out:st=${at}:d=${num(this.seconds(clip.fadeOut))}:alpha=1`);
    }
    return fades;
  }

  /** The colour filters of a clip without a power window, ending in the layers' format; none if neutral and opaque. */
  private colours(clip: EditorClip): string[] {
    const rgb = gradeFilters(normalizeGrade(clip.grade));
    const { opacity } = clip.transform;
    if (opacity !== 1) rgb.push(`colorchannelmixer=aa=${num(opacity)}`);
    return rgb.length > 0 ? [CONVERT, "format=rgba", ...rgb, CONVERT, `format=${LAYER}`] : [];
  }

  private head(skip: number): string[] {
    return [...(skip > 0 ? [`trim=start_frame=${skip}`] : []), "setpts=PTS-STARTPTS"];
  }

  /**
   * A piece of a framed input as its clip shows it: the frames before it dropped, its colours, and
   * its fades timed from its first frame. A clip that changes nothing takes the piece as it is.
   */
  private framedPiece(clip: EditorClip, label: string, skip: number): string {
    const fades = this.fades(clip);
    const chain = [
      ...(skip > 0 ? [`trim=start_frame=${skip}`] : []),
      ...this.colours(clip),
      ...(fades.length > 0 ? ["setpts=PTS-STARTPTS", ...fades] : []),
    ];
    if (chain.length === 0) return label;
    const n = this.segments++;
    this.chains.push(`${label}${chain.join(",")}[v${n}]`);
    return `[v${n}]`;
  }

  /**
   * A moved clip at its place's size, exactly its own frames: its fitted picture is scaled as the
   * whole frame would be, then framed in the place, transparent where it does not reach.
   */
  private placedPicture(clip: EditorClip, place: Place): string {
    const { label, framed, skip } = this.source(clip);
    if (framed) return this.framedPiece(clip, label, skip);
    const n = this.segments++;
    const chain = [
      ...this.head(skip),
      ...this.colours(clip),
      ...this.framing(place),
      ...this.fades(clip),
      CLEAR_AFTER_END,
      `trim=end_frame=${clip.duration}`,
    ];
    this.chains.push(`${label}${chain.join(",")}[v${n}]`);
    return `[v${n}]`;
  }

  /**
   * One clip as a full-frame picture of exactly its own frames, transparent where it does not reach:
   * a framed piece as it is, a windowed clip graded in its window, framed, and moved if it is.
   */
  private picture(clip: EditorClip, clear: Stretches): string {
    const { label, framed, skip } = this.source(clip);
    if (framed) return this.framedPiece(clip, label, skip);
    const n = this.segments++;
    const grade = normalizeGrade(clip.grade);
    const { scale, x, y, opacity } = clip.transform;
    // The window's oval sits in the clip's own picture, so it is graded before it is framed.
    const mask = windowMaskExpr(grade.win);
    this.chains.push(`${label}${this.head(skip).join(",")},${CONVERT},format=gbrp,split=3[wa${n}][wb${n}][wc${n}]`);
    this.chains.push(`[wb${n}]${gradeFilters(grade).join(",")},format=gbrp[wg${n}]`);
    this.chains.push(`[wc${n}]geq=r='${mask}':g='${mask}':b='${mask}'[wm${n}]`);
    this.chains.push(`[wa${n}][wg${n}][wm${n}]maskedmerge[wd${n}]`);
    let from = `[wd${n}]`;
    let chain = opacity !== 1 ? [CONVERT, "format=rgba", `colorchannelmixer=aa=${num(opacity)}`] : [];
    chain.push(CONVERT, this.frame, ...this.fades(clip));
    if (moved(clip)) {
      // The whole frame is scaled about its centre, so the picture in it lands where it would alone.
      if (scale !== 1) chain.push(`scale=trunc(iw*${num(scale)}/2)*2:trunc(ih*${num(scale)}/2)*2:threads=1`);
      this.chains.push(`${from}${chain.join(",")}[p${n}]`);
      this.chains.push(`${clear.take(clip.duration)}setpts=PTS-STARTPTS[cv${n}]`);
      const position = `x='(W-w)/2+${num(x * this.project.width)}':y='(H-h)/2+${num(y * this.project.height)}'`;
      from = `[cv${n}][p${n}]`;
      chain = [`overlay=${position}:format=yuv420:shortest=1`];
    }
    // A windowed clip's picture is padded once it is framed.
    chain.push(CLEAR_AFTER_END, `trim=end_frame=${clip.duration}`);
    this.chains.push(`${from}${chain.join(",")}[v${n}]`);
    return `[v${n}]`;
  }

  pictureEnd(): void {
    this.chains.push(`[base${this.layers}]format=yuv420p[vout]`);
  }

  /** A lane's sounds and the silences before them joined into one sound mixed over the bed. */
  soundLane(clips: readonly EditorClip[]): void {
    const k = this.sounds.length;
    const silence = new Stretches(`q${k}_`);
    const parts: string[] = [];
    let reached = 0;
    for (const clip of clips) {
      const gap = this.sample(clip.start) - this.sample(reached);
      if (gap > 0) parts.push(silence.take(gap));
      parts.push(this.sound(clip));
      reached = clipEnd(clip);
    }
    silence.cut(this.chains, "a", "anullsrc=r=48000:cl=stereo");
    // The pieces keep their inputs' times; the lane's sound is timed by its samples.
    this.chains.push(`${parts.join("")}concat=n=${parts.length}:v=0:a=1,asetpts=N/SR/TB[alane${k}]`);
    this.sounds.push(`[alane${k}]`);
  }

  /** The sample at the start of a timeline frame, so every part ends where the next begins. */
  private sample(frame: number): number {
    return Math.round(this.seconds(frame) * 48000);
  }

  /** A clip's piece of its padded input, without what lies before it; fades timed from its first sample. */
  private sound(clip: EditorClip): string {
    const { label, skip } = this.source(clip);
    const chain = skip > 0 ? [`atrim=start_sample=${skip}`] : [];
    if (clip.volume !== 1) chain.push(`volume=${num(clip.volume)}`);
    const fades: string[] = [];
    if (clip.fadeIn > 0) fades.push(`afade=t=in:st=0:d=${num(this.seconds(clip.fadeIn))}`);
    if (clip.fadeOut > 0) {
      const at = num(this.seconds(clip.duration - clip.fadeOut));
      fades.push(`afade=t=out:st=${at}:d=${num(this.seconds(clip.fadeOut))}`);
    }
    if (fades.length > 0) chain.push("asetpts=PTS-STARTPTS", ...fades);
    if (chain.length === 0) return label;
    const n = this.segments++;
    this.chains.push(`${label}${chain.join(",")}[a${n}]`);
    return `[a${n}]`;
  }

  mix(length: number): void {
    this.chains.push(`anullsrc=r=48000:cl=stereo,atrim=0:${num(length)}[bed]`);
    const inputs = this.sounds.length + 1;
    this.chains.push(
      `[bed]${this.sounds.join("")}amix=inputs=${inputs}:duration=first:normalize=0,atrim=0:${num(length)}[aout]`,
    );
  }
}

export function buildTimelineExport(project: EditorProject, options: ExportOptions): ExportRequest {
  const end = timelineEnd(project);
  if (end <= 0) throw new HostFailure("Nothing on the timeline to export.", "invalid_input");
  const audioBitrate = options.audioBitrate ?? "256k";
  if (!/^\d+k?$/.test(audioBitrate))
    throw new HostFailure("The audio bit rate must be a number of kbit/s such as 256k.", "invalid_input");
  const length = end / project.fps;
  const graph = new GraphBuilder(project);
  // The first video track in the list ends on top, so tracks are laid from the last one up.
  const videoTracks = project.tracks.filter((t) => t.kind === "video" && !t.muted).reverse();
  const pictures = videoTracks.map((track) => track.clips.filter((c) => clipAsset(project, c).kind !== "audio"));
  const audioTracks = project.tracks.filter((t) => t.kind === "audio" && !t.muted);
  const sounds = audioTracks.map((track) => track.clips.filter((c) => clipAsset(project, c).hasAudio));
  const withAsset = (clips: EditorClip[][]) => clips.flat().map((clip) => ({ clip, asset: clipAsset(project, clip) }));
  // A moved clip reads an input framed at its place, the others one framed whole; a windowed or
  // a changed moved clip reads one only fitted, and frames its own picture.
  const pictureClips = withAsset(pictures);
  const whole = graph.whole;
  const framedAt = new Map([[`${whole.width}x${whole.height}`, { place: whole, clips: [] as typeof pictureClips }]]);
  const ownFrame: typeof pictureClips = [];
  for (const c of pictureClips) {
    if (!placedAsRead(c.clip) && (windowed(c.clip) || moved(c.clip))) {
      ownFrame.push(c);
      continue;
    }
    const place = graph.place(c.clip);
    const key = `${place.width}x${place.height}`;
    const group = framedAt.get(key) ?? { place, clips: [] };
    group.clips.push(c);
    framedAt.set(key, group);
  }
  graph.base(length);
  const readers: { place: Place | null; read: Reader[] }[] = [...framedAt.values()].map(({ place, clips }) => ({
    place,
    read: planReaders(clips, project.fps),
  }));
  readers.push({ place: null, read: planReaders(ownFrame, project.fps) });
  const threads = decoderThreads(readers.reduce((sum, { read }) => sum + read.length, 0));
  for (const { place, read } of readers) graph.openInputs(read, "v", place, threads);
  graph.openInputs(planReaders(withAsset(sounds), project.fps), "a");
  for (const clips of pictures) for (const lane of trackLanes(clips)) graph.pictureLane(lane);
  graph.pictureEnd();
  for (const clips of sounds) for (const lane of trackLanes(clips)) graph.soundLane(lane);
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
    ...SDR_TAGS,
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
