// Files as cameras and phones make them, exported by the editor's own request through the real program:
// what comes out is measured (when a flash shows and a beep sounds, how the picture is tagged).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { toolsFound } from "../host/needed_tools.test_support";
import { run } from "../host/run_program.test_support";
import { addAsset, placeClip, trimClip } from "./edit_ops";
import { buildTimelineExport } from "./export_graph";
import { callProgram, CPU_REQUEST, productFolders, programToolsFound } from "./program_call.test_support";
import { newProject } from "./project";
import { readProbe } from "../pages/editor/media_probe";

const ready = toolsFound(await programToolsFound());
const FPS = 25;
const RATE = 48000;
const FLASH_AT = 1;

function ffmpeg(...args: string[]): Promise<Buffer> {
  return run("ffmpeg", ["-y", "-v", "error", ...args]);
}

/**
 * A black picture that flashes white for 0.1 s at 1 s, and a beep at the same moment, in one file whose
 * picture stream starts `pictureLate` seconds after its sound (negative: the sound starts later).
 */
async function flashAndBeep(dir: string, name: string, pictureLate: number): Promise<string> {
  const picture = join(dir, `${name}-picture.mp4`);
  const sound = join(dir, `${name}-sound.wav`);
  const late = Math.abs(pictureLate);
  // Each stream made on its own clock, so its flash or beep lies `late` earlier where it starts later.
  const flash = FLASH_AT - (pictureLate > 0 ? late : 0);
  const beep = FLASH_AT - (pictureLate < 0 ? late : 0);
  await ffmpeg(
    "-f",
    "lavfi",
    "-i",
    `color=c=black:s=160x120:r=30:d=2.9,drawbox=c=white:t=fill:enable='between(t,${flash - 0.01},${flash + 0.09})'`,
    "-c:v",
    "libx264",
    "-g",
    "30",
    picture,
  );
  await ffmpeg(
    "-f",
    "lavfi",
    "-i",
    `aevalsrc='if(between(t,${beep},${beep + 0.05}),sin(2*PI*1000*t),0)':s=${RATE}:d=2.9`,
    sound,
  );
  const out = join(dir, `${name}.mp4`);
  await ffmpeg(
    ...(pictureLate > 0 ? ["-itsoffset", String(late)] : []),
    "-i",
    picture,
    ...(pictureLate < 0 ? ["-itsoffset", String(late)] : []),
    "-i",
    sound,
    "-map",
    "0:v",
    "-map",
    "1:a",
    "-c:v",
    "copy",
    "-c:a",
    "aac",
    out,
  );
  return out;
}

const NITS = [10, 100, 1000];

/** The 10-bit code (limited range) at which PQ carries this many nits. */
function pqCode(nits: number): number {
  const [m1, m2, c1, c2, c3] = [0.1593017578125, 78.84375, 0.8359375, 18.8515625, 18.6875];
  const y = (nits / 10000) ** m1;
  return Math.round(64 + ((c1 + c2 * y) / (1 + c3 * y)) ** m2 * 876);
}

/** As phones record HDR: 10 bits, PQ, bt2020; three bands of 10, 100 and 1000 nits side by side. */
async function pqBands(path: string): Promise<void> {
  const [dark, white, bright] = NITS.map(pqCode);
  await ffmpeg(
    "-f",
    "lavfi",
    "-i",
    `color=c=gray:s=320x180:r=25:d=1,format=yuv420p10le,geq=lum='if(lt(X,W/3),${dark},if(lt(X,2*W/3),${white},${bright}))':cb=512:cr=512`,
    "-f",
    "lavfi",
    "-i",
    "sine=d=1",
    "-c:v",
    "libx265",
    "-crf",
    "4",
    "-x265-params",
    "log-level=error",
    "-pix_fmt",
    "yuv420p10le",
    "-color_primaries",
    "bt2020",
    "-color_trc",
    "smpte2084",
    "-colorspace",
    "bt2020nc",
    "-c:a",
    "aac",
    path,
  );
}

/** The 8-bit luma of the middle of each third of a picture's middle row at 0.5 s. */
async function bandLevels(path: string): Promise<number[]> {
  const luma = await ffmpeg(
    "-ss",
    "0.5",
    "-i",
    path,
    "-frames:v",
    "1",
    "-vf",
    "scale=320:180,format=gray",
    "-f",
    "rawvideo",
    "-",
  );
  return [1, 3, 5].map((sixth) => luma[90 * 320 + Math.round((sixth * 320) / 6)] ?? -1);
}

/** When the picture first turns bright, by the frames' own times. */
async function flashTime(path: string): Promise<number> {
  const printed = await ffmpeg(
    "-i",
    path,
    "-an",
    "-vf",
    "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-",
    "-f",
    "null",
    "-",
  );
  let time = NaN;
  for (const line of printed.toString().split("\n")) {
    const at = /pts_time:([\d.]+)/.exec(line);
    if (at) time = Number(at[1]);
    const level = /YAVG=([\d.]+)/.exec(line);
    if (level && Number(level[1]) > 100) return time;
  }
  throw new Error(`no flash in ${path}`);
}

/** When the sound first turns loud, by its samples counted from where its stream starts. */
async function beepTime(path: string): Promise<number> {
  const start = await run("ffprobe", [
    "-v",
    "error",
    "-select_streams",
    "a:0",
    "-show_entries",
    "stream=start_time",
    "-of",
    "csv=p=0",
    path,
  ]);
  const samples = await ffmpeg("-i", path, "-vn", "-ac", "1", "-ar", String(RATE), "-f", "s16le", "-");
  for (let i = 0; i + 1 < samples.length; i += 2)
    if (Math.abs(samples.readInt16LE(i)) > 8000) return Number(start.toString()) + i / 2 / RATE;
  throw new Error(`no beep in ${path}`);
}

describe.skipIf(!ready)("camera and phone media through the editor's export", { timeout: 180_000 }, () => {
  let dir = "";
  let env: NodeJS.ProcessEnv = {};

  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "zorv-camera-export-"));
    ({ env } = productFolders(dir));
  });

  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  /** The file as one clip with its sound at the timeline's start, its first `cut` frames trimmed off. */
  async function exported(source: string, name: string, cut = 0): Promise<string> {
    const added = addAsset(newProject(name, FPS, 320, 240), source, name, "video", 2.9, 160, 120, 30, true);
    const placed = placeClip(added.project, "t1", added.assetId, 0);
    const project = cut > 0 ? trimClip(placed.project, placed.clipId, "start", cut) : placed.project;
    const out = join(dir, `${name}-export.mp4`);
    const request = { ...buildTimelineExport(project, { out }), ...CPU_REQUEST };
    expect(await callProgram(env, "editor_export", request, () => undefined).answer).toBe(out);
    return out;
  }

  it.each([
    ["picture-late", 0.1, 0],
    ["sound-late", -0.1, 0],
    ["picture-late-trimmed", 0.1, 10],
  ])("keeps a file's flash on its beep when its streams start apart (%s)", async (name, late, cut) => {
    const source = await flashAndBeep(dir, name, late);
    expect(Math.abs((await flashTime(source)) - (await beepTime(source)))).toBeLessThan(0.02);
    // A trimmed clip stays where it was on the timeline, so its flash does too.
    const out = await exported(source, name, cut);
    // One frame of the export's rate either way for the flash; the beep is timed by its samples.
    expect(Math.abs((await flashTime(out)) - FLASH_AT)).toBeLessThanOrEqual(1 / FPS + 0.001);
    expect(Math.abs((await beepTime(out)) - FLASH_AT)).toBeLessThan(0.01);
  });

  it("tone-maps an HDR file to SDR bt709 and tags it so", async () => {
    const source = join(dir, "hdr.mp4");
    await pqBands(source);
    const media = readProbe(source, await callProgram(env, "editor_probe", { path: source }, () => undefined).answer);
    expect(media.transfer).toBe("pq");
    const added = addAsset(
      newProject("hdr", FPS, 320, 180),
      source,
      "hdr",
      media.kind,
      media.seconds,
      320,
      180,
      25,
      true,
      media.transfer,
    );
    const out = join(dir, "hdr-export.mp4");
    const request = {
      ...buildTimelineExport(placeClip(added.project, "t1", added.assetId, 0).project, { out }),
      ...CPU_REQUEST,
    };
    expect(await callProgram(env, "editor_export", request, () => undefined).answer).toBe(out);
    const stream = (
      await run("ffprobe", [
        "-v",
        "error",
        "-select_streams",
        "v:0",
        "-show_entries",
        "stream=pix_fmt,color_transfer,color_primaries",
        "-of",
        "json",
        out,
      ])
    ).toString();
    expect(JSON.parse(stream).streams[0]).toEqual({
      pix_fmt: "yuv420p",
      color_transfer: "bt709",
      color_primaries: "bt709",
    });
    const [dark, white, bright] = await bandLevels(out);
    const [pqDark, pqWhite] = await bandLevels(source);
    // PQ's codes read as SDR put 100 nits, SDR's white, at a mid grey; mapped, it is bright, 10 nits is
    // darker than its code reads, and the tones keep their order.
    expect(white).toBeGreaterThan((pqWhite ?? 255) + 15);
    expect(dark).toBeLessThan(pqDark ?? 0);
    expect(dark).toBeLessThan(white ?? 0);
    expect(white).toBeLessThan(bright ?? 0);
  });
});
