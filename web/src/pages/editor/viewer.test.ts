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
