import { afterEach, describe, expect, it } from "vitest";
import { HostFailure, setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { addAsset, placeClip } from "./edit_ops";
import { newProject, type EditorProject } from "./project";
import { CPU_FALLBACK, type EditorEncoder } from "./export_codecs";
import { CPU_FALLBACK_MESSAGE, TimelineExporter, type ExportControls } from "./timeline_export";

const nvenc = (codec: string): EditorEncoder => ({ codec, nvenc: `${codec}_nvenc`, cpu: false });
const H264 = nvenc("h264");

function timeline(): EditorProject {
  const p = addAsset(newProject("Trip"), "/m/a.mp4", "a.mp4", "video", 2, 640, 360, 24, true).project;
  return placeClip(p, "t1", "a5", 0).project;
}

class Controls implements ExportControls {
  readonly log: string[] = [];
  constructor(private readonly confirm = true) {}
  review = async (what: string) => {
    this.log.push(`review ${what}`);
    return this.confirm;
  };
  message = (text: string, error: boolean) => void this.log.push(`${error ? "error" : "info"} ${text}`);
  progress = (p: number | null) => void this.log.push(`progress ${p}`);
  stopPlayback = () => void this.log.push("stop");
  busy = (on: boolean) => void this.log.push(on ? "busy" : "idle");
}

function setup(
  exportAnswers: ((args: Record<string, unknown>) => unknown)[],
  confirm = true,
  pick: unknown = ["/out/trip"],
) {
  const host = new FakeHost()
    .on("editor_pick", () => (pick instanceof Error ? Promise.reject(pick) : pick))
    .on("editor_export", (args) => {
      const answer = exportAnswers.shift();
      if (!answer) throw new Error("no more answers");
      return answer(args);
    })
    .on("editor_export_cancel", () => null)
    .on("reveal", () => Promise.reject(new Error("no file manager")));
  setHostTransport(host);
  const controls = new Controls(confirm);
  return { host, controls, exporter: new TimelineExporter(controls) };
}

const exportsOf = (host: FakeHost) =>
  host.calls.filter((c) => c.name === "editor_export").map((c) => (c.args.args as string[]).join(" "));

describe("TimelineExporter", () => {
  afterEach(() => setHostTransport(null));

  it("exports after the review and the save dialog, then reveals the file without waiting for it", async () => {
    const { host, controls, exporter } = setup([(args) => (args.args as string[]).at(-1)]);
    host.on("reveal", () => new Promise(() => undefined)); // a file manager that never answers
    await exporter.export(timeline, H264);
    expect(host.calls[0]).toEqual({
      name: "editor_pick",
      args: { save: true, filter: "MP4 video|*.mp4", name: "Trip.mp4" },
    });
    expect(host.calls.find((c) => c.name === "editor_export")?.args).toMatchObject({
      codec: "h264",
      quality: "19",
      cpu: false,
    });
    expect(exportsOf(host)[0]?.endsWith("/out/trip.mp4")).toBe(true);
    expect(host.calls.at(-1)).toEqual({ name: "reveal", args: { path: "/out/trip.mp4" } });
    expect(controls.log).toEqual([
      "busy",
      "review this timeline",
      "stop",
      "progress 0",
      "progress null",
      "info Exported trip.mp4",
      "idle",
    ]);
    expect(exporter.exporting).toBe(false);
  });

  it("retries once on the CPU encoder when the NVIDIA encoder asked for cannot run", async () => {
    const { host, controls, exporter } = setup([
      () => Promise.reject(new HostFailure("The NVIDIA encoder cannot run here.", "unsupported", "hevc_nvenc")),
      (args) => (args.args as string[]).at(-1),
    ]);
    await exporter.export(timeline, nvenc("hevc"));
    const asked = host.calls.filter((c) => c.name === "editor_export").map((c) => [c.args.codec, c.args.cpu]);
    expect(asked).toEqual([
      ["hevc", false],
      ["h264", true],
    ]);
    expect(controls.log).toContain(`info ${CPU_FALLBACK_MESSAGE}`);
    expect(controls.log.at(-2)).toBe("info Exported trip.mp4");
  });

  it.each([
    ["a failed CPU export", CPU_FALLBACK, "ffmpeg failed: broken", "other", ""],
    [
      "an export stopped from outside",
      H264,
      "ffmpeg was terminated (signal 15) before the export was finished.",
      "cancelled",
      "",
    ],
    ["a full disk", H264, "There is no space left on the disk that holds /out.", "no_space", "/out"],
    ["ffmpeg refusing the NVIDIA run", H264, "ffmpeg could not finish the export.", "unsupported", "/out/trip.mp4"],
    ["the CPU encoder missing", CPU_FALLBACK, "ffmpeg failed: no libx264", "unsupported", "libx264"],
  ] as const)("does not retry %s", async (_name, encoder, failure, kind, item) => {
    const { host, controls, exporter } = setup([() => Promise.reject(new HostFailure(failure, kind, item))]);
    await exporter.export(timeline, encoder);
    expect(exportsOf(host)).toHaveLength(1);
    expect(controls.log.slice(-3)).toEqual(["progress null", `error ${failure}`, "idle"]);
  });

  it("does not retry after Cancel and reports progress only while running", async () => {
    let fail: (e: Error) => void = () => undefined;
    const { host, controls, exporter } = setup([() => new Promise((_resolve, reject) => (fail = reject))]);
    exporter.followProgress();
    host.emit("editor-progress", 0.3);
    const running = exporter.export(timeline, H264);
    await expect.poll(() => exportsOf(host).length).toBe(1);
    host.emit("editor-progress", 0.5);
    await exporter.export(timeline, H264);
    await exporter.cancel();
    fail(new Error("ffmpeg failed: killed"));
    await running;
    expect(host.calls.map((c) => c.name)).toEqual(["editor_pick", "editor_export", "editor_export_cancel"]);
    expect(controls.log).toEqual([
      "busy",
      "review this timeline",
      "stop",
      "progress 0",
      "progress 0.5",
      "progress null",
      "info Export cancelled.",
      "idle",
    ]);
  });

  it("takes one export at a time from the press on: a press while the save dialog is open does nothing", async () => {
    let choose: (paths: string[]) => void = () => undefined;
    let fail: (e: Error) => void = () => undefined;
    const { host, controls, exporter } = setup([() => new Promise((_resolve, reject) => (fail = reject))]);
    host.on("editor_pick", () => new Promise((resolve) => (choose = resolve)));
    const first = exporter.export(timeline, H264);
    expect([exporter.exporting, controls.log[0]]).toEqual([true, "busy"]);
    await expect.poll(() => host.calls.length).toBe(1);
    await exporter.export(timeline, H264);
    choose(["/out/trip.mp4"]);
    await expect.poll(() => exportsOf(host).length).toBe(1);
    await exporter.cancel();
    fail(new Error("ffmpeg failed: killed"));
    await first;
    expect(host.calls.map((c) => c.name)).toEqual(["editor_pick", "editor_export", "editor_export_cancel"]);
    expect(controls.log.filter((l) => l.startsWith("review"))).toHaveLength(1);
    expect(controls.log.slice(-2)).toEqual(["info Export cancelled.", "idle"]);
  });

  it("stops quietly when the review is not confirmed or no file is chosen", async () => {
    const declined = setup([], false);
    await declined.exporter.export(timeline, H264);
    expect(declined.host.calls).toEqual([]);
    const noFile = setup([], true, []);
    await noFile.exporter.export(timeline, H264);
    expect(noFile.controls.log).toEqual(["busy", "review this timeline", "idle"]);
  });

  it("suggests a name the file dialog takes, shows its failure and an empty timeline as errors", async () => {
    const quoted = setup([], true, []);
    await quoted.exporter.export(() => ({ ...timeline(), name: "Director\u2019s cut" }), H264);
    expect(quoted.host.calls[0]?.args.name).toBe("Directors cut.mp4");
    const refused = "The file dialog does not accept a single quote in the suggested file name.";
    const badName = setup([], true, new Error(refused));
    await badName.exporter.export(timeline, H264);
    expect(badName.controls.log).toEqual(["busy", "review this timeline", `error ${refused}`, "idle"]);
    const empty = setup([]);
    await empty.exporter.export(() => newProject(), H264);
    expect(exportsOf(empty.host)).toEqual([]);
    expect(empty.controls.log).toContain("error Nothing on the timeline to export.");
  });
});
