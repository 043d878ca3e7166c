// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { addAsset, moveClip, placeClip, setClipProps } from "../../editor/edit_ops";
import { EditHistory } from "../../editor/history";
import { newProject, type EditorProject } from "../../editor/project";
import type { EditorPage } from "./editor_page";
import { Inspector } from "./inspector";

function inspected() {
  const added = addAsset(newProject(), "/m/a.mp4", "a.mp4", "video", 4, 320, 180, 24, false);
  const placed = placeClip(added.project, "t1", added.assetId, 0);
  const page = {
    history: new EditHistory(placed.project),
    preview: null as EditorProject | null,
    selection: placed.clipId as string | null,
    colourMode: false,
    roundedPlayhead: () => 0,
    setPreview(p: EditorProject | null) {
      this.preview = p;
    },
    commit(p: EditorProject) {
      this.preview = null;
      this.history.push(p);
      inspector.draw();
    },
    run(op: (p: EditorProject) => EditorProject) {
      this.commit(op(this.history.current));
    },
  };
  const root = document.createElement("div");
  document.body.append(root);
  const inspector = new Inspector(page as unknown as EditorPage, root);
  const slider = (label: string) => root.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  return { page, root, inspector, slider, clipId: placed.clipId };
}

describe("Inspector", () => {
  it("keeps its panel while what it shows stays, and builds it again when a value, the clip or the selection changes", () => {
    const { page, root, inspector, slider, clipId } = inspected();
    inspector.draw();
    const panel = root.firstElementChild;
    expect(slider("Opacity").value).toBe("1");

    // Moved along the timeline, or the move taken back: the panel shows the same values.
    page.commit(moveClip(page.history.current, clipId, "t1", 48));
    page.history.undo();
    inspector.draw();
    expect(root.firstElementChild).toBe(panel);

    page.commit(setClipProps(page.history.current, clipId, { transform: { opacity: 0.5 } }));
    expect(root.firstElementChild).not.toBe(panel);
    expect(slider("Opacity").value).toBe("0.5");

    page.selection = null;
    inspector.draw();
    expect(root.textContent).toBe("Select a clip to adjust it.");
  });

  it("shows the clip's value again when a slider's preview is dropped without a commit", () => {
    const { page, inspector, slider } = inspected();
    inspector.draw();
    const opacity = slider("Opacity");
    opacity.value = "0.25";
    opacity.dispatchEvent(new Event("input"));
    expect(page.preview).not.toBeNull();
    // An undo or another edit drops the preview; the page draws the inspector again.
    page.preview = null;
    inspector.draw();
    expect(slider("Opacity").value).toBe("1");
  });
});
