// @vitest-environment happy-dom
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addAsset, placeClip } from "../../editor/edit_ops";
import { newProject, type EditorProject } from "../../editor/project";
import { serializeProject } from "../../editor/project_file";
import { HostFailure, setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { need } from "../../ui/el";
import { EditorPage } from "./editor_page";
import { openProject } from "./project_files";

const VIDEO = JSON.stringify({
  streams: [{ codec_type: "video", width: 320, height: 180, r_frame_rate: "24/1" }],
  format: { duration: "4" },
});
const SOUND = JSON.stringify({ streams: [{ codec_type: "audio" }], format: { duration: "4" } });

/** A thousand clips of one file on V1, and a sound. */
function project(name: string, video: string): EditorProject {
  let p = newProject(name, 24, 1280, 720);
  const clip = addAsset(p, video, video.slice(3), "video", 4, 320, 180, 24, false);
  p = addAsset(clip.project, "/m/music.wav", "music.wav", "audio", 4, 0, 0, 24, false).project;
  for (let k = 0; k < 1000; k++) p = placeClip(p, "t1", clip.assetId, 12 * k).project;
  return p;
}

const files: Record<string, string> = {
  "/p/first.zorvedit": serializeProject(project("First", "/m/take.mp4")),
  "/p/second.zorvedit": serializeProject(project("Second", "/m/other.mp4")),
};
const flush = () => new Promise((r) => setTimeout(r, 0));
const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));

/** Probes answered by the test, each file's in the order they were asked. */
class Probes {
  readonly asked: string[] = [];
  private readonly waiting = new Map<string, { ok: (v: unknown) => void; fail: (e: unknown) => void }[]>();

  probe = (path: string): Promise<unknown> => {
    this.asked.push(path);
    return new Promise((ok, fail) => this.waiting.set(path, [...(this.waiting.get(path) ?? []), { ok, fail }]));
  };

  answer(path: string, failure?: HostFailure): void {
    const next = this.waiting.get(path)!.shift()!;
    if (failure) next.fail(failure);
    else next.ok(path.endsWith(".wav") ? SOUND : VIDEO);
  }
}

let picked = "";

beforeAll(() => {
  setHostTransport(
    new FakeHost()
      .on("editor_pick", () => [picked])
      .on("editor_read_text", ({ path }) => files[path])
      .on("editor_autosave_put", () => null),
  );
  loadPageMarkup();
});

afterAll(() => setHostTransport(null));

describe("opening a project", () => {
  const message = () => need("ed-msg").textContent;
  const open = async (page: EditorPage, path: string) => {
    picked = path;
    await openProject(page);
  };

  it("shows it before its media are checked, loads each file once it has answered, and drops a replaced project's late answers", async () => {
    const probes = new Probes();
    const page = new EditorPage(need("editor"), undefined, probes.probe, async () => "");
    await open(page, "/p/first.zorvedit");
    // Drawn at once, and its files probed once its frame is on screen, each once however many clips use it.
    expect(need<HTMLInputElement>("ed-name").value).toBe("First");
    expect(need("ed-tl").querySelectorAll(".ed-clip").length).toBeGreaterThan(0);
    expect(probes.asked).toEqual([]);
    await painted();
    expect(probes.asked).toEqual(["/m/take.mp4", "/m/music.wav"]);
    expect(message()).toBe("Opening first.zorvedit: 0 of 2 media files checked…");
    const first = page.history.current;
    const [clip] = first.tracks[0]!.clips;
    expect(page.media.get(clip!.id, first.assets[0]!, false)).toBeNull();
    probes.answer("/m/take.mp4");
    await flush();
    expect(page.media.get(clip!.id, first.assets[0]!, false)).not.toBeNull();
    expect(message()).toBe("Opening first.zorvedit: 1 of 2 media files checked…");

    // Another Open before the first's sound answers: the late answer (the file gone by then) says
    // nothing of the project left, nor lets the file in for the project shown.
    await open(page, "/p/second.zorvedit");
    expect(need<HTMLInputElement>("ed-name").value).toBe("Second");
    await painted();
    probes.answer("/m/other.mp4");
    probes.answer("/m/music.wav", new HostFailure("File not found: /m/music.wav", "not_found", "/m/music.wav"));
    await flush();
    expect(message()).toBe("Opening second.zorvedit: 1 of 2 media files checked…");
    const sound = page.history.current.assets[1]!;
    expect(page.media.get("sound", sound, true)).toBeNull();
    probes.answer("/m/music.wav");
    await flush();
    expect(page.media.get("sound", sound, true)).not.toBeNull();
    await flush();
    expect(message()).toBe("Opened second.zorvedit");
    expect(need("ed-msg").classList.contains("error")).toBe(false);
  });
});
