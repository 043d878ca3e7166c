import { describe, expect, it } from "vitest";
import { addAsset, placeClip } from "../../../editor/edit_ops";
import { EditHistory } from "../../../editor/history";
import { findClip, newProject, type EditorProject } from "../../../editor/project";
import type { EditorPage } from "../editor_page";
import { clipGradeCommands, clipGradeSource } from "./clip_grading";

/** The part of the page the colour panel's glue uses. */
function pageWithClip() {
  const added = addAsset(newProject(), "/m/s.png", "s.png", "image", 0, 64, 48, 24, false);
  const placed = placeClip(added.project, "t1", added.assetId, 0);
  const messages: [string, boolean][] = [];
  const page = {
    history: new EditHistory(placed.project),
    preview: null as EditorProject | null,
    copiedGrade: null,
    view() {
      return this.preview ?? this.history.current;
    },
    setPreview(p: EditorProject | null) {
      this.preview = p;
    },
    commit(p: EditorProject) {
      this.preview = null;
      this.history.push(p);
    },
    run(op: (p: EditorProject) => EditorProject) {
      this.commit(op(this.history.current));
    },
    message(text: string, error = false) {
      messages.push([text, error]);
    },
  };
  return { page, messages, clipId: placed.clipId, fake: page as unknown as EditorPage };
}

describe("the colour panel's changes on the page", () => {
  it("previews live changes, commits final ones, and leaves no step for a change that changed nothing", () => {
    const { page, clipId, fake } = pageWithClip();
    const source = clipGradeSource(fake, clipId);
    source.change({ gain3: [1.2, 1, 1] }, true);
    expect(source.grade().gain3).toEqual([1.2, 1, 1]);
    expect(page.history.canUndo).toBe(false);
    source.change({ gain3: [1.2, 1, 1] }, false);
    expect(page.history.canUndo).toBe(true);
    expect(findClip(page.history.current, clipId)?.clip.grade.gain3).toEqual([1.2, 1, 1]);
    page.history.undo();
    source.change({ gain3: [1, 1, 1] }, true);
    source.change({ gain3: [1, 1, 1] }, false);
    expect(page.preview).toBeNull();
    expect(page.history.canUndo).toBe(false);
  });

  it("pastes only after a copy, as a copy that later changes do not reach", () => {
    const { messages, clipId, fake } = pageWithClip();
    const source = clipGradeSource(fake, clipId);
    const commands = clipGradeCommands(fake, source, clipId);
    commands.paste();
    expect(messages).toEqual([["Copy a grade first", true]]);
    source.change({ hue: 30 }, false);
    commands.copy();
    expect(messages.at(-1)).toEqual(["Grade copied", false]);
    commands.reset();
    expect(source.grade().hue).toBe(0);
    commands.paste();
    expect(source.grade().hue).toBe(30);
    source.change({ hue: 60 }, false);
    commands.paste();
    expect(source.grade().hue).toBe(30);
  });
});
