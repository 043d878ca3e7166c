// Runs the real ffmpeg with the builder's output on clips generated here, then measures the file.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addAsset, placeClip, setClipProps, setClipSpeed, trimClip } from "./edit_ops";
import { buildTimelineExport, FILTER_PLACEHOLDER } from "./export_graph";
import { toolsFound } from "../host/needed_tools.test_support";
import { programRuns, run } from "../host/run_program.test_support";
import { meanVolume } from "./ffmpeg_measures.test_support";
import { channelTransfer } from "./grade_maths";
import { newProject, normalizeGrade, type EditorProject } from "./project";

const hasFfmpeg = toolsFound({
  ffmpeg: await programRuns("ffmpeg", ["-version"]),
  ffprobe: await programRuns("ffprobe", ["-version"]),
});
const W = 320;
const H = 180;

async function lavfiClip(path: string, video: string, seconds: number, tone?: number): Promise<void> {
  const args = ["-y", "-v", "error", "-f", "lavfi", "-i", `${video}:s=${W}x${H}:r=24:d=${seconds}`];
  if (tone !== undefined) args.push("-f", "lavfi", "-i", `sine=frequency=${tone}:duration=${seconds}`);
  args.push("-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "10");
  if (tone !== undefined) args.push("-c:a", "aac");
  await run("ffmpeg", [...args, path]);
}

function frameAt(path: string, seconds: number): Promise<Buffer> {
  return run("ffmpeg", [
    "-v",
    "error",
    "-ss",
    String(seconds),
    "-i",
    path,
    "-frames:v",
    "1",
    "-f",
    "rawvideo",
    "-pix_fmt",
    "rgb24",
    "-",
  ]);
}

function pixel(frame: Buffer, x: number, y: number): [number, number, number] {
  const at = (y * W + x) * 3;
  return [frame[at] ?? -1, frame[at + 1] ?? -1, frame[at + 2] ?? -1];
}

// Runs the real ffmpeg on the project's export request, writing NAME.mp4 in the folder.
async function exportProject(p: EditorProject, dir: string, name: string): Promise<string> {
  const out = join(dir, `${name}.mp4`);
  const request = buildTimelineExport(p, { out });
  // The program puts the encoder's arguments before the output.
  request.args.splice(-1, 0, "-c:v", "libx264", "-preset", "medium", "-crf", "19", "-pix_fmt", "yuv420p");
  const script = join(dir, `${name}.txt`);
  writeFileSync(script, request.filter);
  await run(
    "ffmpeg",
    request.args.map((arg) => (arg === FILTER_PLACEHOLDER ? script : arg)),
  );
  return out;
}

// A 2-point LUT that inverts every channel, named with characters both graph parsers treat specially.
function invertLut(dir: string): string {
  const lines = ['TITLE "invert"', "LUT_3D_SIZE 2"];
  for (let b = 0; b < 2; b++)
    for (let g = 0; g < 2; g++) for (let r = 0; r < 2; r++) lines.push(`${1 - r} ${1 - g} ${1 - b}`);
  const path = join(dir, "it's: lut, [x];y.cube");
  writeFileSync(path, lines.join("\n") + "\n");
  return path;
}

describe.skipIf(!hasFfmpeg)("timeline export through the real ffmpeg", () => {
  let dir = "";
  let out = "";
  let grey = "";

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "zorv-export-"));
    grey = join(dir, "grey.mp4");
    const blue = join(dir, "blue.mp4");
    const still = join(dir, "still.png");
    const tone = join(dir, "tone.wav");
    await lavfiClip(grey, "color=c=0x808080", 2, 440);
    await lavfiClip(blue, "color=c=blue", 3, 880);
    await run("ffmpeg", [
      "-y",
      "-v",
      "error",
      "-f",
      "lavfi",
      "-i",
      "color=c=0x404040:s=160x90",
      "-frames:v",
      "1",
      still,
    ]);
    await run("ffmpeg", ["-y", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=220:duration=1", tone]);

    let p: EditorProject = newProject("Test", 24, W, H);
    const asset = (path: string, kind: "video" | "image" | "audio", seconds: number, audio: boolean) => {
      const added = addAsset(p, path, path, kind, seconds, W, H, 24, audio);
      p = added.project;
      return added.assetId;
    };
    const place = (track: string, assetId: string, frame: number) => {
      const placed = placeClip(p, track, assetId, frame);
      p = placed.project;
      return placed.clipId;
    };
    const greyId = asset(grey, "video", 2, true);
    const blueId = asset(blue, "video", 3, true);
    const stillId = asset(still, "image", 5, false);
    const toneId = asset(tone, "audio", 1, true);

    // V1: grey trimmed to 1.5 s with a gain of 0.5 inside a power window; blue at double speed through the LUT.
    const a = place("t1", greyId, 0);
    p = trimClip(p, a, "end", 36);
    p = setClipProps(p, a, {
      grade: { gain: 0.5, win: { on: true, x: 0.5, y: 0.5, rx: 0.3, ry: 0.3, soft: 0.1, invert: false } },
    });
    const b = place("t1", blueId, 36);
    p = setClipSpeed(p, b, 2);
    p = setClipProps(p, b, { fadeIn: 6, grade: { lut: invertLut(dir) } });
    // V2: a still at speed 2 from 3 s to 4 s, half size, a little left of centre.
    const s = place("t2", stillId, 72);
    p = setClipSpeed(p, s, 2);
    p = trimClip(p, s, "end", 96);
    p = setClipProps(p, s, { transform: { scale: 0.5, x: -0.1 } });
    place("t4", toneId, 12);

    out = await exportProject(p, dir, "out");
  }, 60_000);

  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("has the timeline's length, size, rate and a stereo 48 kHz sound track", async () => {
    const probe = JSON.parse(
      (
        await run("ffprobe", [
          "-v",
          "error",
          "-show_entries",
          "stream=codec_type,width,height,r_frame_rate,sample_rate,channels:format=duration",
          "-of",
          "json",
          out,
        ])
      ).toString(),
    ) as { streams: Record<string, unknown>[]; format: { duration: string } };
    expect(Number(probe.format.duration)).toBeCloseTo(4, 1);
    const video = probe.streams.find((st) => st.codec_type === "video");
    const audio = probe.streams.find((st) => st.codec_type === "audio");
    expect(video).toMatchObject({ width: W, height: H, r_frame_rate: "24/1" });
    expect(audio).toMatchObject({ sample_rate: "48000", channels: 2 });
  });

  it("mixes each clip's sound where the clip lies, sped up with it, and nothing after", async () => {
    expect(await meanVolume(out, 0.6, 1.4)).toBeGreaterThan(-30);
    expect(await meanVolume(out, 2.2, 2.9)).toBeGreaterThan(-30);
    expect(await meanVolume(out, 3.1, 3.9)).toBeLessThan(-80);
  });

  it("grades inside the power window as the transfer function says and leaves the rest", async () => {
    const source = pixel(await frameAt(grey, 0.5), W / 2, H / 2);
    const graded = await frameAt(out, 0.5);
    const transfer = channelTransfer(normalizeGrade({ gain: 0.5 }), 1);
    const expected = Math.round(transfer(source[1] / 255) * 255);
    expect(Math.abs(pixel(graded, W / 2, H / 2)[1] - expected)).toBeLessThanOrEqual(6);
    expect(Math.abs(pixel(graded, 4, 4)[1] - source[1])).toBeLessThanOrEqual(6);
  });

  it("runs the LUT over the sped-up clip: blue becomes yellow", async () => {
    const [r, g, b] = pixel(await frameAt(out, 2.5), W / 2, H / 2);
    expect(r).toBeGreaterThan(200);
    expect(g).toBeGreaterThan(200);
    expect(b).toBeLessThan(60);
  });

  it("keeps a still at speed 2 on screen for its whole length, scaled and offset", async () => {
    const centreX = W / 2 - 0.1 * W;
    for (const t of [3.1, 3.9]) {
      const frame = await frameAt(out, t);
      expect(Math.abs(pixel(frame, centreX, H / 2)[1] - 64)).toBeLessThanOrEqual(6);
      expect(pixel(frame, W - 4, 4)[1]).toBeLessThanOrEqual(20);
    }
  });
});

describe.skipIf(!hasFfmpeg)("cut and moved clips through the real ffmpeg", () => {
  let dir = "";

  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "zorv-export-cuts-"));
  });

  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  // Exports the project and reads each frame's point (the centre unless told) as red, blue or black.
  async function exportedColours(p: EditorProject, name: string, x = W / 2, y = H / 2): Promise<string> {
    const out = await exportProject(p, dir, name);
    const frames = await run("ffmpeg", ["-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"]);
    const size = W * H * 3;
    const seen = Array.from({ length: frames.length / size }, (_, n) => {
      const [r, , b] = pixel(frames.subarray(n * size), x, y);
      return r > 150 ? "r" : b > 150 ? "b" : r < 30 && b < 30 ? "k" : "?";
    });
    return seen.join("");
  }

  // Places cuts of [file, timeline frame, source frame, length] on V1.
  function cutProject(files: { path: string; seconds: number }[], cuts: [number, number, number, number][]) {
    let p: EditorProject = newProject("Cuts", 24, W, H);
    const ids = files.map(({ path, seconds }) => {
      const added = addAsset(p, path, path, "video", seconds, W, H, 24, false);
      p = added.project;
      return added.assetId;
    });
    for (const [file, frame, inPoint, duration] of cuts) {
      const placed = placeClip(p, "t1", ids[file] ?? "", frame);
      p = placed.project;
      const cut = p.tracks[0]?.clips.find((c) => c.id === placed.clipId);
      if (cut) Object.assign(cut, { inPoint, duration });
    }
    return p;
  }

  it("shows every clip on exactly its own frames, one-frame clips and gaps included", async () => {
    const red = join(dir, "red.mp4");
    const blue = join(dir, "blue.mp4");
    await lavfiClip(red, "color=c=red", 4);
    await lavfiClip(blue, "color=c=blue", 4);
    // 24 cuts of 1, 2 and 3 frames from the two files in turn, each read further into its file,
    // with a 5-frame gap after the twelfth: the frame each cut should cover, or black for the gap.
    const expected: string[] = [];
    const cuts: [number, number, number, number][] = [];
    let frame = 0;
    for (let k = 0; k < 24; k++) {
      if (k === 12) {
        expected.push(..."kkkkk");
        frame += 5;
      }
      const length = (k % 3) + 1;
      cuts.push([k % 2, frame, k * 3, length]);
      expected.push(...(k % 2 === 0 ? "r" : "b").repeat(length));
      frame += length;
    }
    const files = [red, blue].map((path) => ({ path, seconds: 4 }));
    expect(await exportedColours(cutProject(files, cuts), "cuts")).toBe(expected.join(""));
  });

  it("leaves the rest of a clip whose file runs short clear and the clips after it on their frames", async () => {
    const red = join(dir, "red-1s.mp4");
    const blue = join(dir, "blue-2s.mp4");
    await lavfiClip(red, "color=c=red", 1);
    await lavfiClip(blue, "color=c=blue", 2);
    // The red file holds 24 frames though it is taken for 4 s: its first cut asks for 36 and its
    // second lies wholly past the end.
    const files = [
      { path: red, seconds: 4 },
      { path: blue, seconds: 2 },
    ];
    const cuts: [number, number, number, number][] = [
      [0, 0, 0, 36],
      [1, 36, 0, 12],
      [0, 48, 40, 6],
      [1, 54, 20, 6],
    ];
    const expected = "r".repeat(24) + "k".repeat(12) + "b".repeat(12) + "k".repeat(6) + "b".repeat(6);
    expect(await exportedColours(cutProject(files, cuts), "short")).toBe(expected);
  });

  it("shows moved clips read through one input on their own frames, faded from their own start", async () => {
    const red = join(dir, "red.mp4");
    const blue = join(dir, "blue.mp4");
    const short = join(dir, "red-short.mp4");
    await lavfiClip(red, "color=c=red", 4);
    await lavfiClip(blue, "color=c=blue", 4);
    await lavfiClip(short, "color=c=red", 1);
    const files = [
      { path: red, seconds: 4 },
      { path: blue, seconds: 4 },
      { path: short, seconds: 4 },
    ];
    // Cuts going forward through each file, a gap, and a cut running past the end of its file,
    // all shown at half size a quarter of the width right; the third fades in over one frame.
    const cuts: [number, number, number, number][] = [
      [0, 0, 0, 3],
      [1, 3, 0, 2],
      [0, 5, 10, 3],
      [1, 12, 30, 2],
      [2, 14, 20, 8],
      [0, 22, 20, 2],
    ];
    let p = cutProject(files, cuts);
    for (const clip of p.tracks[0]?.clips ?? []) {
      p = setClipProps(p, clip.id, { transform: { scale: 0.5, x: 0.25 }, fadeIn: clip.start === 5 ? 1 : 0 });
    }
    const expected = "rrr" + "bb" + "krr" + "kkkk" + "bb" + "rrrrkkkk" + "rr";
    expect(await exportedColours(p, "moved-cuts", (W * 3) / 4, H / 2)).toBe(expected);
  });

  it("lays a half-opaque picture of another shape, scaled and moved, over the track below once it has faded in", async () => {
    const red = join(dir, "red-4x3.mp4");
    await run("ffmpeg", ["-y", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=160x120:r=24:d=2", red]);
    const blue = join(dir, "blue.mp4");
    await lavfiClip(blue, "color=c=blue", 2);
    let p: EditorProject = newProject("Moved", 24, W, H);
    const ids = [
      [red, 160, 120],
      [blue, W, H],
    ].map(([path, w, h]) => {
      const added = addAsset(p, String(path), String(path), "video", 2, Number(w), Number(h), 24, false);
      p = added.project;
      return added.assetId;
    });
    const top = placeClip(p, "t1", ids[0] ?? "", 0);
    p = placeClip(top.project, "t2", ids[1] ?? "", 0).project;
    p = setClipProps(p, top.clipId, { fadeIn: 6, transform: { scale: 0.5, x: 0.25, opacity: 0.5 } });
    const out = await exportProject(p, dir, "moved");
    // Fitted to 240x180 inside the frame, then halved with it and moved a quarter of the width
    // right: the picture covers x 180-300, y 45-135, the rest of its half frame is clear.
    const near = ([r, g, b]: [number, number, number], [er, eg, eb]: [number, number, number]) =>
      Math.abs(r - er) <= 24 && Math.abs(g - eg) <= 24 && Math.abs(b - eb) <= 24;
    const table: [number, number, number, [number, number, number]][] = [
      [1, 240, 90, [128, 0, 128]],
      [1, 185, 50, [128, 0, 128]],
      [1, 170, 90, [0, 0, 255]],
      [1, 240, 30, [0, 0, 255]],
      [1, 60, 90, [0, 0, 255]],
      [0, 240, 90, [0, 0, 255]],
    ];
    for (const [seconds, x, y, expected] of table) {
      const seen = pixel(await frameAt(out, seconds), x, y);
      expect(near(seen, expected), `${seconds} s at ${x},${y}: ${seen.join(",")}`).toBe(true);
    }
  });
});
