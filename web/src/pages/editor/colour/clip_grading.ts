// Ties the colour panel to the page for one clip: live changes preview on the current project,
// final ones commit, and the grade commands run as single steps.
import { errorText } from "../../../core/error_text";
import { setClipProps } from "../../../editor/edit_ops";
import { defaultGrade, findClip, normalizeGrade, type ClipGrade } from "../../../editor/project";
import type { EditorPage } from "../editor_page";
import type { GradeCommands } from "./colour_panel";
import { applyGradeToAll, withGrade } from "./grade_commands";
import type { GradeSource } from "./grade_source";

function storedGrade(grade: ClipGrade | undefined): string {
  return JSON.stringify(normalizeGrade(grade));
}

export function clipGradeSource(page: EditorPage, clipId: string): GradeSource {
  return {
    grade: () => normalizeGrade(findClip(page.view(), clipId)?.clip.grade),
    change: (fields, live) => {
      const from = page.history.current;
      let next;
      try {
        next = setClipProps(from, clipId, { grade: fields });
      } catch (e) {
        // A live change the operation refuses keeps the preview that was there.
        if (!live) page.message(errorText(e), true);
        return;
      }
      if (live) page.setPreview(next, false);
      // A press and release that changed nothing leaves no undo step.
      else if (storedGrade(findClip(next, clipId)?.clip.grade) === storedGrade(findClip(from, clipId)?.clip.grade))
        page.setPreview(null, false);
      else page.commit(next, "grade");
    },
  };
}

export function clipGradeCommands(page: EditorPage, source: GradeSource, clipId: string): GradeCommands {
  return {
    copy: () => {
      page.copiedGrade = source.grade();
      page.message("Grade copied");
    },
    paste: () => {
      const copied = page.copiedGrade;
      if (!copied) page.message("Copy a grade first", true);
      else page.run((p) => withGrade(p, clipId, copied), "paste grade");
    },
    applyToAll: () => {
      const grade = source.grade();
      page.run((p) => applyGradeToAll(p, grade), "grade all clips");
    },
    reset: () => page.run((p) => withGrade(p, clipId, defaultGrade()), "reset grade"),
  };
}
