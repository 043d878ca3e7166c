// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { addAsset, placeClip, setTrackProps } from "../../editor/edit_ops";
import { newProject, type EditorAsset } from "../../editor/project";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import type { ClipRenderer } from "./clip_renderer";
import { MediaCache, type ClipMedia } from "./media_cache";
import { drawViewer, viewerFit, type ViewerBox } from "./viewer";

describe("viewerFit", () => {
  it.each<[string, [number, number], ViewerBox, [number, number], [number, number]]>([
    ["a wide box fits the height", [1920, 1080], { width: 900, height: 301, ratio: 1 }, [535.1, 301], [535, 301]],
    ["a tall box fits the width", [1920, 1080], { width: 534, height: 600, ratio: 1 }, [534, 300.4], [534, 300]],
    [
      "a dense screen draws more pixels",
      [1920, 1080],
      { width: 534, height: 301, ratio: 2 },
      [534, 300.4],
      [1068, 601],
    ],
    ["a small frame is not enlarged", [640, 360], { width: 1600, height: 900, ratio: 1 }, [640, 360], [640, 360]],
    ["nor drawn past its size", [640, 360], { width: 400, height: 900, ratio: 2 }, [400, 225], [640, 360]],
    ["a portrait frame", [1080, 1920], { width: 800, height: 400, ratio: 1 }, [225, 400], [225, 400]],
  ])("%s", (_, [width, height], box, shown, pixels) => {
    const fit = viewerFit({ ...newProject(), width, height }, box);
    expect(fit.shown[0]).toBeCloseTo(shown[0], 1);
    expect(fit.shown[1]).toBeCloseTo(shown[1], 1);
    expect(fit.pixels).toEqual(pixels);
  });
});

/** A cache that notes which tracks' clips were given an element. */
class NotingCache extends MediaCache {
  readonly asked: string[] = [];

  override get(clipId: string, asset: EditorAsset, forAudioTrack: boolean): ClipMedia | null {
    this.asked.push(forAudioTrack ? "audio" : "video");
    return super.get(clipId, asset, forAudioTrack);
  }
}

const renderer: ClipRenderer = {
  begin: () => undefined,
  draw: () => undefined,
  whole: () => true,
  release: () => undefined,
};

describe("drawViewer", () => {
  beforeEach(() => setHostTransport(new FakeHost()));
  afterEach(() => setHostTransport(null));

  // A clip with its sound on A1: the sound's element is wanted only while it can be heard.
  it.each<[string, boolean, number, boolean, string[]]>([
    ["paused", false, 1, false, ["video"]],
    ["playing", true, 1, false, ["audio", "video"]],
    ["playing at twice the speed", true, 2, false, ["audio", "video"]],
    ["shuttled at four times the speed", true, 4, false, ["video"]],
    ["playing backwards", true, -2, false, ["video"]],
    ["playing with A1 muted", true, 1, true, ["video"]],
  ])("%s, the clips under the playhead get the elements %j", (_, playing, rate, muted, asked) => {
    let project = addAsset(newProject(), "/m/take.mp4", "take.mp4", "video", 4, 320, 180, 24, true).project;
    project = placeClip(project, "t1", project.assets[0]!.id, 0).project;
    if (muted) project = setTrackProps(project, "t3", { muted: true });
    const cache = new NotingCache();
    drawViewer(renderer, cache, { project, playhead: 10, playing, rate }, [320, 180]);
    expect(cache.asked).toEqual(asked);
  });
});

/** A clip's video element that notes what the viewer asks of it. */
function notedVideo(seeking: boolean) {
  const video = document.createElement("video");
  const noted = { rates: [] as number[], seeks: [] as number[], plays: 0 };
  let paused = true;
  let time = 0;
  let rate = 1;
  Object.defineProperties(video, {
    seeking: { get: () => seeking },
    paused: { get: () => paused },
    readyState: { get: () => HTMLMediaElement.HAVE_ENOUGH_DATA },
    playbackRate: { get: () => rate, set: (r: number) => void ((rate = r), noted.rates.push(r)) },
    currentTime: { get: () => time, set: (t: number) => void ((time = t), noted.seeks.push(t)) },
  });
  video.play = () => ((paused = false), (noted.plays += 1), Promise.resolve());
  video.pause = () => void (paused = true);
  return { video, noted };
}

describe("drawViewer keeps a clip's video element in step", () => {
  beforeEach(() => setHostTransport(new FakeHost()));
  afterEach(() => setHostTransport(null));

  // The playhead at 2 s of a 24 fps clip placed at 0; each case draws the same frame twice.
  it.each<[string, boolean, number, boolean, { rates: number[]; seeks: number[]; plays: number }]>([
    ["playing along at twice the speed, its rate set once", true, 2, false, { rates: [2], seeks: [2], plays: 1 }],
    ["shuttled faster, paused and sought to the frame", true, 4, false, { rates: [], seeks: [2 + 0.5 / 24], plays: 0 }],
    ["a seek under way is left to land while playing", true, 1, true, { rates: [], seeks: [], plays: 1 }],
    ["a seek under way is left to land while paused", false, 1, true, { rates: [], seeks: [], plays: 0 }],
  ])("%s", (_, playing, rate, seeking, expected) => {
    let project = addAsset(newProject(), "/m/take.mp4", "take.mp4", "video", 4, 320, 180, 24, false).project;
    project = placeClip(project, "t1", project.assets[0]!.id, 0).project;
    const { video, noted } = notedVideo(seeking);
    const cache = new (class extends MediaCache {
      override get(): ClipMedia | null {
        return video;
      }
    })();
    for (let i = 0; i < 2; i++) drawViewer(renderer, cache, { project, playhead: 48, playing, rate }, [320, 180]);
    expect(noted.rates).toEqual(expected.rates);
    expect(noted.seeks.map((t) => Math.round(t * 1e4) / 1e4)).toEqual(
      expected.seeks.map((t) => Math.round(t * 1e4) / 1e4),
    );
    expect(noted.plays).toBe(expected.plays);
  });
});
