import { describe, expect, it } from "vitest";
import { addMarker } from "../../editor/edit_ops";
import { EditHistory } from "../../editor/history";
import { newProject } from "../../editor/project";
import { ImportQueue } from "./import_queue";
import { readProbe } from "./media_probe";

const VIDEO = JSON.stringify({
  streams: [{ codec_type: "video", width: 640, height: 360, r_frame_rate: "30000/1001" }, { codec_type: "audio" }],
  format: { duration: "2.0" },
});
const AUDIO = JSON.stringify({ streams: [{ codec_type: "audio" }], format: { duration: "3.5" } });
const IMAGE = JSON.stringify({
  streams: [{ codec_type: "video", width: 64, height: 48, r_frame_rate: "25/1" }],
  format: {},
});

/** A queue over a real history whose probes answer when the test lets them. */
function harness(answers: Record<string, string | Error>) {
  const history = new EditHistory(newProject());
  const errors: string[] = [];
  const waiting: (() => void)[] = [];
  let held = false;
  const queue = new ImportQueue({
    probe: async (path) => {
      if (held) await new Promise<void>((go) => waiting.push(go));
      const answer = answers[path];
      if (answer === undefined || answer instanceof Error)
        throw answer ?? new Error("ffprobe could not read this file");
      return answer;
    },
    current: () => history.current,
    commit: (p) => history.push(p),
    error: (text) => errors.push(text),
  });
  return {
    history,
    errors,
    queue,
    hold: () => (held = true),
    release: () => {
      held = false;
      for (const go of waiting.splice(0)) go();
    },
  };
}

describe("reading ffprobe's answer", () => {
  it.each([
    ["clip.mp4", VIDEO, { kind: "video", seconds: 2, width: 640, height: 360, hasAudio: true }],
    ["voice.WAV", AUDIO, { kind: "audio", seconds: 3.5, width: 0, height: 0, hasAudio: true }],
    ["sound.bin", AUDIO, { kind: "audio" }],
    ["Still.PNG", VIDEO, { kind: "image", seconds: 5, hasAudio: false }],
    ["odd.xyz", JSON.stringify({ streams: [{ codec_type: "video" }], format: { duration: "1.5" } }), { kind: "video" }],
  ])("%s", (path, answer, expected) => {
    expect(readProbe(path, answer)).toMatchObject(expected);
  });

  it("reads the frame rate as a fraction, 24 when it has no denominator", () => {
    expect(readProbe("a.mp4", VIDEO).fps).toBeCloseTo(29.97, 2);
    const odd = JSON.stringify({ streams: [{ codec_type: "video", r_frame_rate: "0/0" }], format: { duration: 1 } });
    expect(readProbe("a.mp4", odd).fps).toBe(24);
  });

  it.each([
    ["a.mp4", JSON.stringify({ streams: [{ codec_type: "video" }], format: {} }), "Error: no duration"],
    ["clip.xyz", "{\n\n}\n", "ffprobe could not read this file"],
    ["frame.png", JSON.stringify({ streams: [] }), "ffprobe could not read this file"],
    ["page.html", "<html>", "ffprobe could not read this file"],
    ["words.srt", JSON.stringify({ streams: [{ codec_type: "subtitle" }], format: { duration: "9" } }), "no picture"],
  ])("refuses %s", (path, answer, message) => {
    expect(() => readProbe(path, answer)).toThrow(message);
  });
});

describe("the import queue", () => {
  it("imports a picked .wav and .png as one undo step, the still lasting 5 seconds", async () => {
    const h = harness({ "/m/voice.wav": AUDIO, "/m/logo.png": IMAGE });
    await h.queue.importMedia(["/m/voice.wav", "/m/logo.png"]);
    expect(h.history.past).toHaveLength(1);
    expect(h.history.current.assets.map((a) => [a.id, a.name, a.kind, a.frames])).toEqual([
      ["a5", "voice.wav", "audio", 84],
      ["a6", "logo.png", "image", 120],
    ]);
  });

  it("reports each file that fails and still imports the others", async () => {
    const h = harness({ "/m/good.mp4": VIDEO, "/m/bad.mp4": "not json" });
    await h.queue.importMedia(["/m/old\\clip.xyz", "/m/bad.mp4", "/m/good.mp4"]);
    expect(h.errors[0]).toBe("Could not import old\\clip.xyz: ffprobe could not read this file");
    expect(h.errors[1]).toBe("Could not import bad.mp4: ffprobe could not read this file");
    expect(h.history.current.assets.map((a) => a.name)).toEqual(["good.mp4"]);
  });

  it("commits nothing when every file fails", async () => {
    const h = harness({});
    await h.queue.importMedia(["/m/a.mp4"]);
    expect(h.history.canUndo).toBe(false);
  });

  it("imports a render announced twice, or already in the pool, once", async () => {
    const h = harness({ "/out/Zorv_1.mp4": VIDEO });
    h.hold();
    const first = h.queue.importRender("/out/Zorv_1.mp4");
    const second = h.queue.importRender("/out/Zorv_1.mp4");
    h.release();
    await Promise.all([first, second]);
    await h.queue.importRender("/out/Zorv_1.mp4");
    expect(h.history.current.assets.map((a) => a.path)).toEqual(["/out/Zorv_1.mp4"]);
    expect(h.history.past).toHaveLength(1);
    await h.queue.importRender("");
    expect(h.history.past).toHaveLength(1);
  });

  it("takes a backslash as a letter of the name, so a\\b and a/b are two renders", async () => {
    const h = harness({ "/out/a\\b.mp4": VIDEO, "/out/a/b.mp4": VIDEO });
    await h.queue.importRender("/out/a\\b.mp4");
    await h.queue.importRender("/out/a/b.mp4");
    await h.queue.importRender("/out/a\\b.mp4");
    expect(h.history.current.assets.map((a) => [a.path, a.name])).toEqual([
      ["/out/a\\b.mp4", "a\\b.mp4"],
      ["/out/a/b.mp4", "b.mp4"],
    ]);
  });

  it("applies a batch to the project current when it commits, keeping edits made while it probed", async () => {
    const h = harness({ "/m/a.mp4": VIDEO });
    h.hold();
    const running = h.queue.importMedia(["/m/a.mp4"]);
    h.history.push(addMarker(h.history.current, 12));
    h.release();
    await running;
    expect(h.history.current.markers.map((m) => m.frame)).toEqual([12]);
    expect(h.history.current.assets).toHaveLength(1);
  });

  it("drops batches that began before an Open, and runs batches one after another", async () => {
    const h = harness({ "/m/a.mp4": VIDEO, "/m/b.wav": AUDIO });
    h.hold();
    const before = h.queue.importMedia(["/m/a.mp4"]);
    h.queue.dropPending();
    const after = h.queue.importMedia(["/m/b.wav"]);
    h.release();
    await Promise.all([before, after]);
    // The second batch's probe was held behind the first; release it too.
    h.release();
    await after;
    expect(h.history.current.assets.map((a) => a.name)).toEqual(["b.wav"]);
  });
});
