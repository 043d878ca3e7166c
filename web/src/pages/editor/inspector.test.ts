// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { addAsset, moveClip, placeClip, setClipProps, trimClip } from "../../editor/edit_ops";
import { EditHistory } from "../../editor/history";
import { findClip, newProject, type EditorProject } from "../../editor/project";
import type { EditorPage } from "./editor_page";
import { Inspector } from "./inspector";

/** Two video clips of different lengths, A with its opacity down, on V1, and a sound on A1. */
function inspected() {
  let project = newProject();
  const video = addAsset(project, "/m/a.mp4", "a.mp4", "video", 4, 320, 180, 24, false);
  const sound = addAsset(video.project, "/m/b.wav", "b.wav", "audio", 4, 0, 0, 24, false);
  const a = placeClip(sound.project, "t1", video.assetId, 0);
  const b = placeClip(a.project, "t1", video.assetId, 200);
  const [audioTrack] = b.project.tracks.filter((t) => t.kind === "audio");
  const c = placeClip(b.project, audioTrack!.id, sound.assetId, 0);
  project = setClipProps(c.project, a.clipId, { transform: { opacity: 0.5 } });
  project = trimClip(project, b.clipId, "end", 200 + 48);
  let commits = 0;
  const page = {
    history: new EditHistory(project),
    preview: null as EditorProject | null,
    selection: a.clipId as string | null,
    colourMode: false,
    roundedPlayhead: () => 0,
    setPreview(p: EditorProject | null) {
      this.preview = p;
    },
    commit(p: EditorProject) {
      commits += 1;
      this.preview = null;
      this.history.push(p);
      inspector.draw();
    },
    run(op: (p: EditorProject) => EditorProject) {
      this.commit(op(this.history.current));
    },
  };
  const root = document.createElement("div");
  document.body.replaceChildren(root);
  const inspector = new Inspector(page as unknown as EditorPage, root);
  const slider = (label: string) => root.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`);
  const shownBeside = (label: string) => slider(label)!.closest(".ed-slider")!.querySelector(".ed-value")!.textContent;
  const shownPanel = () => root.querySelector(".ed-insp-head")?.parentElement;
  const select = (clipId: string) => {
    page.selection = clipId;
    inspector.draw();
  };
  const clip = (clipId: string) => findClip(page.history.current, clipId)!.clip;
  return {
    page,
    root,
    inspector,
    slider,
    shownPanel,
    shownBeside,
    select,
    clip,
    commits: () => commits,
    a: a.clipId,
    b: b.clipId,
    audio: c.clipId,
  };
}

describe("Inspector", () => {
  it("keeps its panel while what it shows stays, and shows a value changed or the selection dropped", () => {
    const { page, root, inspector, slider, shownPanel, a } = inspected();
    inspector.draw();
    const panel = shownPanel();
    expect(slider("Opacity")!.value).toBe("0.5");

    // Moved along the timeline, or the move taken back: the panel shows the same values.
    page.commit(moveClip(page.history.current, a, "t1", 48));
    page.history.undo();
    inspector.draw();
    expect(shownPanel()).toBe(panel);

    page.commit(setClipProps(page.history.current, a, { transform: { opacity: 0.25 } }));
    expect(shownPanel()).toBe(panel);
    expect(slider("Opacity")!.value).toBe("0.25");

    page.selection = null;
    inspector.draw();
    expect(root.textContent).toBe("Select a clip to adjust it.");
  });

  it("shows the clip's value again when a slider's preview is dropped without a commit", () => {
    const { page, inspector, slider } = inspected();
    inspector.draw();
    const opacity = slider("Opacity")!;
    opacity.value = "0.25";
    opacity.dispatchEvent(new Event("input"));
    expect(page.preview).not.toBeNull();
    // An undo or another edit drops the preview; the page draws the inspector again.
    page.preview = null;
    inspector.draw();
    expect(slider("Opacity")!.value).toBe("0.5");
  });

  it("shows each clip selected in one panel per kind of track, with the clip's values and the fades up to its length", () => {
    const { root, slider, shownPanel, shownBeside, select, a, b, audio } = inspected();
    select(a);
    const videoPanel = shownPanel();
    expect([slider("Opacity")!.value, shownBeside("Opacity"), slider("Fade in")!.max]).toEqual(["0.5", "0.500", "96"]);

    select(b);
    expect(shownPanel()).toBe(videoPanel);
    expect([slider("Opacity")!.value, shownBeside("Opacity"), slider("Fade in")!.max]).toEqual(["1", "1.000", "48"]);

    select(audio);
    expect([slider("Volume"), slider("Opacity")].map((s) => s !== null)).toEqual([true, false]);
    expect(root.querySelector("strong")!.textContent).toBe("b.wav");

    // A video clip after a sound: the video panel again, not the sound's.
    select(a);
    expect(shownPanel()).toBe(videoPanel);
    expect([slider("Volume"), slider("Opacity")].map((s) => s !== null)).toEqual([false, true]);
    expect([slider("Opacity")!.value, slider("Fade out")!.max]).toEqual(["0.5", "96"]);
  });

  const moveAndLetGo = (opacity: HTMLInputElement) => {
    opacity.value = "0.75";
    opacity.dispatchEvent(new Event("input"));
    opacity.dispatchEvent(new Event("change"));
  };
  it.each([
    ["the opacity moved and let go", moveAndLetGo, 0.75],
    ["a double-click on the opacity", (o: HTMLInputElement) => o.dispatchEvent(new Event("dblclick")), 1],
    ["Home on the opacity", (o: HTMLInputElement) => o.dispatchEvent(new KeyboardEvent("keydown", { key: "Home" })), 1],
    ["Reset", () => document.getElementById("ed-reset")!.click(), 1],
  ])("acts once, on the clip shown now, after others were shown: %s", (_what, act, wanted) => {
    const { page, slider, select, clip, commits, a, b, audio } = inspected();
    page.history = new EditHistory(setClipProps(page.history.current, b, { transform: { opacity: 0.25 } }));
    for (const id of [a, audio, b, a, audio, b]) select(id);
    act(slider("Opacity")!);
    expect(commits()).toBe(1);
    expect([clip(b).transform.opacity, clip(a).transform.opacity]).toEqual([wanted, 0.5]);
  });

  it("leaves the keyboard focus on a slider when another clip of its kind is selected", () => {
    const { slider, select, a, b } = inspected();
    select(a);
    slider("Scale")!.focus();
    select(b);
    expect(document.activeElement).toBe(slider("Scale"));
  });
});
