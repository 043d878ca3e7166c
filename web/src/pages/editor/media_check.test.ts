import { describe, expect, it } from "vitest";
import { addAsset, placeClip, setClipProps } from "../../editor/edit_ops";
import { newProject, type EditorProject } from "../../editor/project";
import { HostFailure } from "../../host/bridge";
import { checkLuts, checkMedia } from "./media_check";

const VIDEO = JSON.stringify({
  streams: [{ codec_type: "video", width: 64, height: 48, r_frame_rate: "25/1" }],
  format: { duration: "2" },
});

function withAssets(paths: string[]): EditorProject {
  let p = newProject();
  for (const path of paths) {
    const name = path.split("/").pop()!;
    p = addAsset(p, path, name, "video", 2, 64, 48, 25, false).project;
  }
  return p;
}

describe("checking a project's media", () => {
  it("probes each file once, eight at a time, and counts the answers as they come", async () => {
    const paths = Array.from({ length: 10 }, (_, i) => `/m/${i}.mp4`);
    const project = withAssets([...paths, "/m/1.mp4", "/m/3.mp4"]);
    const asked: string[] = [];
    const answer: (() => void)[] = [];
    let inFlight = 0;
    let most = 0;
    const probe = async (path: string) => {
      asked.push(path);
      most = Math.max(most, ++inFlight);
      await new Promise<void>((go) => answer.push(go));
      inFlight -= 1;
      return VIDEO;
    };
    const counts: string[] = [];
    const done = checkMedia(project.assets, probe, (n, total) => counts.push(`${n} of ${total}`));
    // Answered out of order, one at a time, as the probes are asked.
    while (counts.length < 11) {
      await Promise.resolve();
      answer.pop()?.();
    }
    expect(await done).toEqual([]);
    expect(asked.sort()).toEqual(paths);
    expect(most).toBe(8);
    expect(counts).toEqual(Array.from({ length: 11 }, (_, n) => `${n} of 10`));
  });

  it("tells a missing file from one that is there but no media", async () => {
    const project = withAssets(["/m/here.mp4", "/m/gone.mp4", "/etc/passwd", "/m/text.png"]);
    const answers: Record<string, unknown> = {
      "/m/here.mp4": VIDEO,
      "/etc/passwd": Promise.reject(new HostFailure("ffprobe could not read this file", "unsupported", "/etc/passwd")),
      "/m/gone.mp4": Promise.reject(new HostFailure("File not found: /m/gone.mp4", "not_found", "/m/gone.mp4")),
      "/m/text.png": JSON.stringify({ streams: [{ codec_type: "data" }], format: {} }),
    };
    for (const a of Object.values(answers)) if (a instanceof Promise) a.catch(() => undefined);
    const problems = await checkMedia(project.assets, (path) => Promise.resolve(answers[path]));
    expect(problems).toEqual([
      "Missing media: gone.mp4",
      "passwd is not media: ffprobe could not read this file",
      "text.png is not media: ffprobe found no picture or sound in this file",
    ]);
  });
});

describe("checking a project's LUTs", () => {
  it("reads each LUT the grades name once and names those that cannot be read", async () => {
    let p = withAssets(["/m/1.mp4"]);
    for (const at of [0, 48, 96]) p = placeClip(p, "t1", "a5", at).project;
    const [c1, c2, c3] = p.tracks[0]!.clips.map((c) => c.id);
    p = setClipProps(p, c1!, { grade: { lut: "/looks/warm.cube" } });
    p = setClipProps(p, c2!, { grade: { lut: "/looks/gone.cube" } });
    p = setClipProps(p, c3!, { grade: { lut: "/looks/warm.cube" } });
    const read: string[] = [];
    const problems = await checkLuts(p, async (path) => {
      read.push(path);
      if (path.includes("gone")) throw new HostFailure("/looks/gone.cube does not exist.", "not_found", path);
      return "LUT_3D_SIZE 2";
    });
    expect(read.sort()).toEqual(["/looks/gone.cube", "/looks/warm.cube"]);
    expect(problems).toEqual(["The LUT gone.cube cannot be read: /looks/gone.cube does not exist."]);
  });
});
