// The editor's Export command end to end through the real program: the page's exporter sends its
// request to zorv-invoke (the program's dispatcher in-process), which runs ffmpeg from the product's
// backend folder. The file that comes out is measured against what the timeline says.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, extname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { addAsset, placeClip, setClipProps, setClipSpeed, trimClip } from "./edit_ops";
import { buildTimelineExport } from "./export_graph";
import { toolsFound } from "../host/needed_tools.test_support";
import { run } from "../host/run_program.test_support";
import {
  callProgram,
  CPU_REQUEST,
  productFolders,
  programToolsFound,
  type ProgramCall,
} from "./program_call.test_support";
import { meanVolume } from "./ffmpeg_measures.test_support";
import { channelTransfer } from "./grade_maths";
import { newProject, normalizeGrade, type ClipGrade, type EditorProject } from "./project";
import { CPU_FALLBACK } from "./export_codecs";
import { TimelineExporter, type ExportControls } from "./timeline_export";

const ready = toolsFound(await programToolsFound());

const W = 320;
const H = 180;
const FPS = 25;
type Rgb = [number, number, number];

// Sources at another size and rate than the project, so the export has to scale and retime them.
async function lavfiVideo(path: string, video: string, tone: number): Promise<void> {
  await run("ffmpeg", [
    "-y",
    "-v",
    "error",
    "-f",
    "lavfi",
    "-i",
    video,
    "-f",
    "lavfi",
    "-i",
    `sine=frequency=${tone}:duration=4`,
    "-c:v",
    "libx264",
    "-pix_fmt",
    "yuv420p",
    "-crf",
    "10",
    "-c:a",
    "aac",
    "-shortest",
    path,
  ]);
}

// The picture's centre at a time, from a frame brought to the project's size (the export's already is).
async function centrePixel(path: string, seconds: number): Promise<Rgb> {
  const frame = await run("ffmpeg", [
    "-v",
    "error",
    "-ss",
    String(seconds),
    "-i",
    path,
    "-frames:v",
    "1",
    "-vf",
    `scale=${W}:${H}`,
    "-f",
    "rawvideo",
    "-pix_fmt",
    "rgb24",
    "-",
  ]);
  const at = ((H / 2) * W + W / 2) * 3;
  return [frame[at] ?? -1, frame[at + 1] ?? -1, frame[at + 2] ?? -1];
}

function graded(grade: Partial<ClipGrade>, source: Rgb): Rgb {
  const g = normalizeGrade(grade);
  return source.map((v, c) => Math.round(channelTransfer(g, c as 0 | 1 | 2)(v / 255) * 255)) as Rgb;
}

function expectNear(actual: Rgb, expected: Rgb, tolerance: number): void {
  actual.forEach((v, c) =>
    expect(
      Math.abs(v - (expected[c] ?? 0)),
      `channel ${c}: ${actual.join(",")} vs ${expected.join(",")}`,
    ).toBeLessThanOrEqual(tolerance),
  );
}

// A 2-point LUT that inverts every channel, in a folder and file named with characters that both of
// ffmpeg's graph parsers treat specially.
function invertLut(dir: string): string {
  const lines = ['TITLE "invert"', "LUT_3D_SIZE 2"];
  for (let b = 0; b < 2; b++)
    for (let g = 0; g < 2; g++) for (let r = 0; r < 2; r++) lines.push(`${1 - r} ${1 - g} ${1 - b}`);
  const folder = join(dir, "looks, [grade];x");
  mkdirSync(folder);
  const path = join(folder, "it's: invert.cube");
  writeFileSync(path, lines.join("\n") + "\n");
  return path;
}

class Controls implements ExportControls {
  readonly messages: string[] = [];
  readonly progress_shown: (number | null)[] = [];
  review = async () => true;
  message = (text: string, error: boolean) => void this.messages.push(`${error ? "error" : "info"} ${text}`);
  progress = (p: number | null) => void this.progress_shown.push(p);
  stopPlayback = () => undefined;
  busy = () => undefined;
}

// The timeline, 25 fps, 320x180, 5.6 s:
//   V1  blue-then-lime clip at speed 2 through the inverting LUT, 1.6-3.6 s, fading in over 0.4 s
//   V2  grey clip trimmed at both ends and graded, 0.4-2.4 s; the same grey ungraded, 2.4-4.0 s
//   A1  the grey clip's sound 0.4-1.6 s (the blue clip's linked sound cuts it), the blue clip's at speed 2, 1.6-3.6 s
//   A2  a 0.4 s tone at speed 0.25 (two tempo stages), 4.0-5.6 s; nothing shows there but black
const GRADE: Partial<ClipGrade> = { gain: 0.5, temperature: 1 };

function timeline(grey: string, blue: string, tone: string, lut: string): EditorProject {
  let p = newProject("Program export", FPS, W, H);
  const asset = (path: string, kind: "video" | "audio", seconds: number) => {
    const added = addAsset(p, path, path, kind, seconds, 640, 360, 30, true);
    p = added.project;
    return added.assetId;
  };
  const place = (track: string, assetId: string, frame: number, withAudio = true) => {
    const placed = placeClip(p, track, assetId, frame, withAudio);
    p = placed.project;
    return placed.clipId;
  };
  const greyId = asset(grey, "video", 4);
  const blueId = asset(blue, "video", 4);
  const toneId = asset(tone, "audio", 0.4);

  const g = place("t2", greyId, 0);
  p = trimClip(p, g, "start", 10);
  p = trimClip(p, g, "end", 60);
  p = setClipProps(p, g, { grade: GRADE });
  const b = place("t1", blueId, 40);
  p = setClipSpeed(p, b, 2);
  p = setClipProps(p, b, { fadeIn: 10, grade: { lut } });
  const g2 = place("t2", greyId, 60, false);
  p = trimClip(p, g2, "end", 100);
  const t = place("t4", toneId, 100);
  p = setClipSpeed(p, t, 0.25);
  return p;
}

// Each case runs ffmpeg over whole exports; on a loaded machine that takes most of a minute.
describe.skipIf(!ready)("timeline export through the real program", { timeout: 180_000 }, () => {
  let dir = "";
  let out = "";
  let grey = "";
  let project: EditorProject;
  let env: NodeJS.ProcessEnv = {};
  let runs = "";
  const calls: ProgramCall[] = [];
  const controls = new Controls();
  const host = new FakeHost();

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "zorv-program-export-"));
    ({ env, runs } = productFolders(dir));
    grey = join(dir, "grey clip's [1].mp4");
    const blue = join(dir, "blue.mp4");
    const tone = join(dir, "tone.wav");
    await lavfiVideo(grey, "color=c=0x808080:s=640x360:r=30:d=4", 440);
    await lavfiVideo(
      blue,
      "color=c=blue:s=640x360:r=30:d=4,drawbox=x=0:y=0:w=iw:h=ih:color=lime:t=fill:enable='gte(t,2)'",
      880,
    );
    await run("ffmpeg", ["-y", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=220:duration=0.4", tone]);
    project = timeline(grey, blue, tone, invertLut(dir));
    out = join(dir, "exports", "program export.mp4");
    mkdirSync(join(dir, "exports"));

    // Dialogs and the file manager are the window's; the export itself goes to the program.
    host
      .on("editor_pick", () => [out])
      .on("reveal", () => null)
      .on("editor_export", (args) => {
        const call = callProgram(env, "editor_export", args, (event, payload) => host.emit(event, payload));
        calls.push(call);
        return call.answer;
      });
    setHostTransport(host);
    const exporter = new TimelineExporter(controls);
    const stop = exporter.followProgress();
    // zorv-invoke's answer carries no kind, so the retry on the CPU is the page's test's; this asks for the CPU.
    await exporter.export(() => project, CPU_FALLBACK);
    stop();
  }, 120_000);

  afterAll(() => {
    setHostTransport(null);
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("answers the output path, reports progress up to the end and leaves no filter script behind", async () => {
    expect(calls).toHaveLength(1);
    expect(controls.messages).toEqual(["info Exported program export.mp4"]);
    expect(host.calls.at(-1)).toEqual({ name: "reveal", args: { path: out } });
    const last = calls.at(-1);
    expect(await last?.answer).toBe(out);
    const events = last?.events ?? [];
    expect(events.length).toBeGreaterThan(1);
    events.forEach((p, i) => expect(p).toBeGreaterThanOrEqual(events[i - 1] ?? 0));
    expect(events.at(-1)).toBe(1);
    expect(controls.progress_shown.filter((p) => p !== null).at(-1)).toBe(1);
    expect(controls.progress_shown.at(-1)).toBeNull();
    expect(readdirSync(join(env.ZORV_DATA ?? "", "editor-scripts"))).toEqual([]);
  });

  it("runs the backend's ffmpeg with the graph's script in place of the placeholder", () => {
    const lastRun =
      readFileSync(runs, "utf8")
        .split("--end--\n")
        .filter((r) => r !== "")
        .at(-1)
        ?.split("\n") ?? [];
    const script = lastRun[lastRun.indexOf("-filter_complex_script") + 1] ?? "";
    expect(script.startsWith(join(env.ZORV_DATA ?? "", "editor-scripts", "filter_"))).toBe(true);
    expect(lastRun).not.toContain("@FILTER@");
    // ffmpeg writes a hidden name beside the output, renamed over it once whole.
    const written = lastRun.at(-2) ?? "";
    expect(dirname(written)).toBe(dirname(out));
    expect(basename(written).startsWith(`.${basename(out)}.`)).toBe(true);
    expect(extname(written)).toBe(extname(out));
    expect(existsSync(written)).toBe(false);
  });

  it("has the timeline's length, size, rate and a stereo 48 kHz sound track", async () => {
    const probe = JSON.parse(
      (
        await run("ffprobe", [
          "-v",
          "error",
          "-show_entries",
          "stream=codec_type,codec_name,width,height,r_frame_rate,nb_frames,sample_rate,channels:format=duration",
          "-of",
          "json",
          out,
        ])
      ).toString(),
    ) as { streams: Record<string, unknown>[]; format: { duration: string } };
    expect(Number(probe.format.duration)).toBeCloseTo(5.6, 1);
    const video = probe.streams.find((st) => st.codec_type === "video");
    const audio = probe.streams.find((st) => st.codec_type === "audio");
    expect(video).toMatchObject({ codec_name: "h264", width: W, height: H, r_frame_rate: "25/1", nb_frames: "140" });
    expect(audio).toMatchObject({ codec_name: "aac", sample_rate: "48000", channels: 2 });
  });

  it("shows each clip where the timeline puts it: trims, grade, transition, speed, LUT", async () => {
    const source = await centrePixel(grey, 1);
    const gradedGrey = graded(GRADE, source);
    const yellow: Rgb = [255, 255, 0];
    // Before the trimmed grey clip and after the last picture: the black base.
    for (const t of [0.2, 5]) expectNear(await centrePixel(out, t), [0, 0, 0], 16);
    // The graded clip as its transfer functions say, channel by channel; the ungraded piece as the source.
    expectNear(await centrePixel(out, 1), gradedGrey, 6);
    expectNear(await centrePixel(out, 3.8), source, 6);
    expect(gradedGrey[0] - gradedGrey[2]).toBeGreaterThan(20);
    // Half-way through the fade the LUT's yellow lies half over the graded grey.
    const half = gradedGrey.map((v, c) => (v + (yellow[c] ?? 0)) / 2) as Rgb;
    expectNear(await centrePixel(out, 1.8), half, 20);
    // The inverting LUT turns blue yellow; at double speed the source's lime (inverted: magenta) is reached
    // at 2.6 s instead of 3.6 s.
    expectNear(await centrePixel(out, 2.2), yellow, 24);
    expectNear(await centrePixel(out, 3.2), [255, 0, 255], 24);
  });

  it("mixes each sound where its clip lies, stretched by its speed, and silence between", async () => {
    expect(await meanVolume(out, 0.05, 0.35)).toBeLessThan(-60);
    expect(await meanVolume(out, 0.5, 1.5)).toBeGreaterThan(-30);
    expect(await meanVolume(out, 1.7, 3.5)).toBeGreaterThan(-30);
    expect(await meanVolume(out, 3.65, 3.95)).toBeLessThan(-60);
    expect(await meanVolume(out, 4.1, 5.5)).toBeGreaterThan(-30);
  });

  it("refuses an export whose output is one of its inputs and leaves that input as it was", async () => {
    const before = readFileSync(grey);
    const request = { ...buildTimelineExport(project, { out: join(dir, "exports", "other.mp4") }), ...CPU_REQUEST };
    request.args[request.args.length - 1] = grey;
    const call = callProgram(env, "editor_export", request, () => undefined);
    await expect(call.answer).rejects.toThrow(
      "The export would overwrite one of the project's own media files. Choose another file name.",
    );
    expect(readFileSync(grey).equals(before)).toBe(true);
  });
});
