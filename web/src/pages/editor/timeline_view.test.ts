// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { addAsset, placeClip } from "../../editor/edit_ops";
import { EditHistory } from "../../editor/history";
import { newProject, type EditorProject } from "../../editor/project";
import type { EditorPage } from "./editor_page";
import { TimelineView } from "./timeline_view";

// 500 clips of one second end to end on V1 at 2 px a frame (48 px a clip), in an 800 px view.
function longProject(): EditorProject {
  let p = newProject("Long", 24, 1280, 720);
  const added = addAsset(p, "/m/a.mp4", "a.mp4", "video", 1, 320, 180, 24, false);
  p = added.project;
  for (let k = 0; k < 500; k++) p = placeClip(p, "t1", added.assetId, 24 * k).project;
  return p;
}

function viewRoot(): HTMLElement {
  const root = document.createElement("div");
  Object.defineProperty(root, "clientWidth", { value: 800 });
  root.setPointerCapture = () => undefined;
  document.body.append(root);
  return root;
}

function timeline(project: EditorProject) {
  const root = viewRoot();
  const page = { project, zoom: 2, selection: null as string | null, playhead: 0, view: () => page.project };
  const view = new TimelineView(page as unknown as EditorPage, root);
  view.wire();
  const boxes = () => [...root.querySelectorAll<HTMLElement>(".ed-clip")];
  const shown = () => boxes().map((b) => b.dataset.clip);
  return { root, page, view, boxes, shown };
}

describe("TimelineView", () => {
  it("draws the clips in view and a tenth of a view either side, in time order, and the rest as the view reaches them", () => {
    const { root, page, view, shown } = timeline(longProject());
    view.draw();
    const clips = page.project.tracks[0]!.clips.map((c) => c.id);
    // 0 to 880 px: the clips starting before it.
    expect(shown()).toEqual(clips.slice(0, 19));
    expect(root.querySelectorAll(".ed-tick").length).toBeLessThan(40);
    root.scrollLeft = 10_000;
    root.dispatchEvent(new Event("scroll"));
    // Whatever the view scrolled to, the clips from 80 px before it to 80 px after it.
    const at = root.scrollLeft;
    expect(at / 48).toBeGreaterThan(100);
    expect(shown()).toEqual(clips.slice(Math.ceil((at - 80) / 48) - 1, Math.floor((at + 880) / 48) + 1));
  });

  it("scrolls by giving the boxes of the clips it left to those it reaches, leaving the rest in place", async () => {
    const { root, page, view, boxes } = timeline(longProject());
    view.draw();
    const clips = page.project.tracks[0]!.clips.map((c) => c.id);
    const before = boxes();
    const row = before[0]!.parentElement!;
    const changes: MutationRecord[] = [];
    const watch = new MutationObserver((records) => changes.push(...records));
    watch.observe(row, { childList: true });
    for (const x of [150, 400, 650]) {
      root.scrollLeft = x;
      root.dispatchEvent(new Event("scroll"));
    }
    await Promise.resolve();
    watch.disconnect();
    // From 0-880 px to 570-1530 px: clips 0 to 10 went and 19 to 31 came. Their boxes moved, each
    // once; those of clips 11 to 18 were not touched.
    expect(boxes().map((b) => b.dataset.clip)).toEqual(clips.slice(11, 32));
    const moved = new Set(changes.flatMap((c) => [...c.removedNodes, ...c.addedNodes]));
    expect(boxes().filter((b) => !moved.has(b))).toEqual(before.slice(11, 19));
    expect(before.slice(0, 11).filter((b) => !boxes().includes(b))).toEqual([]);
    expect(changes.flatMap((c) => [...c.removedNodes]).length).toBe(11);
    expect(boxes()[12]?.querySelector(".ed-clip-name")?.textContent).toBe("a.mp4");
    expect(boxes()[12]?.style.left).toBe(`calc(var(--ed-label-w) + ${24 * 23 * 2}px)`);
  });

  it("touches only the clip that changed, and moves the playhead without redrawing a clip", () => {
    const { page, view, boxes } = timeline(longProject());
    view.draw();
    const before = boxes();
    const lefts = before.map((b) => b.style.left);
    page.playhead = 200;
    view.placePlayhead();
    expect(boxes()).toEqual(before);
    const moved = structuredClone(page.project);
    moved.tracks[0]!.clips[3]!.duration = 12;
    page.project = moved;
    page.selection = moved.tracks[0]!.clips[5]!.id;
    view.draw();
    expect(boxes()).toEqual(before);
    expect(before[3]?.style.width).toBe("24px");
    expect(before[5]?.classList.contains("selected")).toBe(true);
    expect(before.map((b) => b.style.left)).toEqual(lefts);
  });

  it("makes one preview a frame from the pointer's last place, and commits once where it is let go", async () => {
    const project = longProject();
    const root = viewRoot();
    const previews: (EditorProject | null)[] = [];
    const commits: EditorProject[] = [];
    const redraws: boolean[] = [];
    const page = {
      history: new EditHistory(project),
      preview: null as EditorProject | null,
      zoom: 2,
      selection: null as string | null,
      playhead: 0,
      view: () => page.preview ?? page.history.current,
      roundedPlayhead: () => 0,
      select: (id: string | null) => (page.selection = id),
      setPreview: (p: EditorProject | null, redraw = true) => {
        previews.push(p);
        redraws.push(redraw);
        page.preview = p;
      },
      commit: (p: EditorProject) => {
        commits.push(p);
        page.preview = null;
        page.history.push(p);
      },
    };
    const view = new TimelineView(page as unknown as EditorPage, root);
    view.wire();
    view.draw();
    const clipId = project.tracks[0]!.clips[3]!.id;
    const grip = root.querySelector(`[data-clip="${clipId}"] .ed-clip-name`)!;
    const pointer = (type: string, clientX: number) =>
      grip.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, clientX, clientY: 10, pointerId: 1 }));
    const nextFrame = () => new Promise((done) => requestAnimationFrame(done));
    const startOf = (p: EditorProject | null | undefined) => p?.tracks[0]!.clips.find((c) => c.id === clipId)?.start;

    // Clip 3 starts at frame 72 (144 px); each 2 px the pointer moves is a frame.
    pointer("pointerdown", 150);
    for (const x of [160, 170, 180]) pointer("pointermove", x);
    await nextFrame();
    expect(previews.map(startOf)).toEqual([72 + 15]);
    pointer("pointermove", 200);
    pointer("pointermove", 210);
    pointer("pointerup", 210);
    expect(previews.map(startOf)).toEqual([87, 102]);
    expect(commits.map(startOf)).toEqual([102]);
    // The last preview is drawn by its commit alone.
    expect(redraws).toEqual([true, false]);
    await nextFrame();
    expect(previews).toHaveLength(2);
    expect(startOf(page.history.current)).toBe(102);
  });

  it("makes the clips one tab stop the keyboard goes along, keeps a focused clip scrolled away, and hands the focus on when it goes", () => {
    const root = viewRoot();
    const page = {
      project: longProject(),
      zoom: 2,
      selection: null as string | null,
      playhead: 24 * 5 + 3,
      view: () => page.project,
      roundedPlayhead: () => Math.round(page.playhead),
      select: (id: string | null) => (page.selection = id),
    };
    const view = new TimelineView(page as unknown as EditorPage, root);
    view.wire();
    view.draw();
    const clips = page.project.tracks[0]!.clips.map((c) => c.id);
    const box = (id: string) => root.querySelector<HTMLElement>(`[data-clip="${id}"]`);
    const focusedClip = () => (document.activeElement as HTMLElement).dataset.clip;
    const key = (k: string, mods: KeyboardEventInit = {}) =>
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, ...mods }));
    const stops = () => [...root.querySelectorAll<HTMLElement>(".ed-clip")].filter((b) => b.tabIndex === 0);

    expect(stops().map((b) => b.dataset.clip)).toEqual([clips[0]]);
    // Entering the clips lands on the one under the playhead (frame 123: the sixth clip).
    box(clips[0]!)!.focus();
    expect(focusedClip()).toBe(clips[5]);
    key("ArrowRight", { altKey: true });
    expect([focusedClip(), stops().length]).toEqual([clips[6], 1]);
    expect(box(clips[6]!)!.getAttribute("aria-label")).toBe("clip a.mp4 on V1, 00:00:06:00 to 00:00:07:00");

    root.scrollLeft = 10_000;
    root.dispatchEvent(new Event("scroll"));
    expect([focusedClip(), box(clips[5]!)]).toEqual([clips[6], null]);
    key("ArrowRight", { altKey: true });
    expect(focusedClip()).toBe(clips[7]);
    expect(root.scrollLeft).toBeLessThan(7 * 48);
    key("Enter");
    expect(page.selection).toBe(clips[7]);
    key("Escape");
    expect(page.selection).toBeNull();

    const without = structuredClone(page.project);
    without.tracks[0]!.clips.splice(7, 1);
    page.project = without;
    view.draw();
    expect(focusedClip()).toBe(clips[8]);
    root.remove();
  });
});
