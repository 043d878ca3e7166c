import { describe, expect, it } from "vitest";
import { addAsset, moveClip, placeClip, setClipProps } from "../../editor/edit_ops";
import { newProject, type EditorProject } from "../../editor/project";
import type { ViewerFrame } from "./viewer";
import { ViewerRedraw } from "./viewer_redraw";

// A clip under the playhead (frame 12) on V1 and one far from it on V2.
function twoClips(): EditorProject {
  const added = addAsset(newProject(), "/m/a.mp4", "a.mp4", "video", 1, 320, 180, 24, false);
  const under = placeClip(added.project, "t1", added.assetId, 0).project;
  return placeClip(under, "t2", added.assetId, 480).project;
}

const project = twoClips();
const idle: ViewerFrame = { project, playhead: 12, playing: false, rate: 1 };
const [underId, awayId] = project.tracks.flatMap((t) => t.clips.map((c) => c.id));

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
      { ...idle, project: setClipProps(project, underId ?? "", { transform: { scale: 2 } }) },
      { ...idle, project: moveClip(project, underId ?? "", "t1", 20) },
      { ...idle, project: { ...project, width: 1280, height: 720 } },
      { ...idle, rate: -1 },
      { ...idle, playing: true },
    ];
    for (const changed of changes) {
      const fresh = new ViewerRedraw();
      settle(fresh, idle, 0);
      expect(fresh.due(changed, 60_000)).toBe(true);
    }
  });

  it("leaves a settled picture alone when the project changes away from the playhead", () => {
    const redraw = new ViewerRedraw();
    const { at } = settle(redraw, idle, 0);
    const elsewhere = [
      moveClip(project, awayId ?? "", "t2", 300),
      setClipProps(project, awayId ?? "", { transform: { scale: 2 } }),
      { ...project },
    ];
    for (const other of elsewhere) expect(redraw.due({ ...idle, project: other }, at + 60_000)).toBe(false);
    // The picture changes under it after such a project: drawn again.
    const moved = moveClip(elsewhere[0]!, underId ?? "", "t1", 40);
    expect(redraw.due({ ...idle, project: moved }, at + 60_000)).toBe(true);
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
