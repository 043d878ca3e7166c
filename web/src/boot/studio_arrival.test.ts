// @vitest-environment happy-dom
// The studio's first show, a region a frame, through the start screen's own show and hide.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { loadPageMarkup } from "../frame/page_markup.test_support";
import { showMessage } from "../ui/message_line";
import { showSplash, showStudio } from "./splash";

const app = () => document.getElementById("app")!;
let frames: FrameRequestCallback[];
// Each frame runs the callbacks asked for before it; one asked for during a frame waits for the next.
const runFrame = () => {
  for (const callback of frames.splice(0)) callback(performance.now());
};

beforeEach(() => {
  loadPageMarkup();
  frames = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
});

describe("the studio's arrival", () => {
  it("shows the studio at once and adds a region a frame until all of it is drawn", () => {
    showStudio();
    expect([app().hidden, document.getElementById("splash")!.hidden]).toEqual([false, true]);
    const seen = [app().dataset.arriving];
    for (let frame = 0; frame < 8; frame++) {
      runFrame();
      seen.push(app().dataset.arriving);
    }
    // The first frame draws the bars; each later one adds a region.
    expect(seen).toEqual(["bars", "bars", "foot", "page", "controls", undefined, undefined, undefined, undefined]);
    expect(frames).toHaveLength(0);
  });

  it("ends when the start screen comes back, and starts again from the bars on the next show", () => {
    showStudio();
    runFrame();
    runFrame();
    showSplash();
    expect(app().dataset.arriving).toBeUndefined();
    runFrame();
    runFrame();
    expect([app().hidden, app().dataset.arriving]).toEqual([true, undefined]);

    showStudio();
    expect(app().dataset.arriving).toBe("bars");
    runFrame();
    runFrame();
    expect(app().dataset.arriving).toBe("foot");
  });

  it("leaves a studio that is already shown as it is", () => {
    showStudio();
    for (let frame = 0; frame < 6; frame++) runFrame();
    showStudio();
    expect([app().dataset.arriving, frames]).toEqual([undefined, []]);
  });
});

describe("a message line", () => {
  it("is measured and scrolled to only on the page that is shown", () => {
    const hidden = document.getElementById("sb-status")!;
    const shown = document.getElementById("render-msg")!;
    const measure = vi.spyOn(Element.prototype, "getBoundingClientRect");
    showMessage(hidden, "Storyboard renders on the ComfyUI engine only.");
    expect([hidden.textContent, measure.mock.calls.length]).toEqual([
      "Storyboard renders on the ComfyUI engine only.",
      0,
    ]);
    showMessage(shown, "Queued.");
    expect(measure).toHaveBeenCalledTimes(1);
  });
});
