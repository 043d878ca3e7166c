import { describe, expect, it } from "vitest";
import { newProject } from "../../editor/project";
import type { ViewerFrame } from "./viewer";
import { ViewerRedraw } from "./viewer_redraw";

const idle: ViewerFrame = { project: newProject(), playhead: 12, playing: false, rate: 1 };

/** Draws whole frames 20 ms apart until none is due; returns how many were drawn. */
function settle(redraw: ViewerRedraw, frame: ViewerFrame, from: number): { drawn: number; at: number } {
  let at = from;
  let drawn = 0;
  while (redraw.due(frame, at) && drawn < 1000) {
    redraw.drew(frame, true, at);
    drawn += 1;
    at += 20;
  }
  return { drawn, at };
}

describe("ViewerRedraw", () => {
  it("stops drawing an unchanged whole picture after it settles, and draws again on each change", () => {
    const redraw = new ViewerRedraw();
    const first = settle(redraw, idle, 0);
    expect(first.drawn).toBeGreaterThan(1);
    expect(redraw.due(idle, first.at + 60_000)).toBe(false);
    const changes: ViewerFrame[] = [
      { ...idle, playhead: 13 },
      { ...idle, project: { ...idle.project } },
      { ...idle, rate: -1 },
      { ...idle, playing: true },
    ];
    for (const changed of changes) {
      const fresh = new ViewerRedraw();
      settle(fresh, idle, 0);
      expect(fresh.due(changed, 60_000)).toBe(true);
    }
  });

  it("keeps drawing while playing or while the picture is not yet whole", () => {
    const redraw = new ViewerRedraw();
    const playing = { ...idle, playing: true };
    for (let at = 0; at < 5000; at += 20) {
      expect(redraw.due(playing, at)).toBe(true);
      redraw.drew(playing, true, at);
    }
    const loading = new ViewerRedraw();
    for (let at = 0; at < 5000; at += 20) {
      expect(loading.due(idle, at)).toBe(true);
      loading.drew(idle, false, at);
    }
    // Whole at last: still drawn a while, as a seeked frame can arrive after the seek says done.
    expect(settle(loading, idle, 5000).drawn).toBeGreaterThan(1);
  });

  it("draws again once its picture is forgotten", () => {
    const redraw = new ViewerRedraw();
    const { at } = settle(redraw, idle, 0);
    redraw.forget();
    expect(redraw.due(idle, at)).toBe(true);
  });
});
