// Ties the colour panel to the page for one clip: live changes preview on the current project,
// final ones commit, and the grade commands run as single steps.
import { set_clip_props } from "../../../editor/edit_ops";
import { default_grade, find_clip, normalize_grade, type ClipGrade } from "../../../editor/project";
import type { EditorPage } from "../editor_page";
import type { GradeCommands } from "./colour_panel";
import { apply_grade_to_all, with_grade } from "./grade_commands";
import type { GradeSource } from "./grade_source";

function stored_grade(grade: ClipGrade | undefined): string {
  return JSON.stringify(normalize_grade(grade));
}

export function clip_grade_source(page: EditorPage, clipId: string): GradeSource {
  return {
    grade: () => normalize_grade(find_clip(page.view(), clipId)?.clip.grade),
    change: (fields, live) => {
      const from = page.history.current;
      let next;
      try {
        next = set_clip_props(from, clipId, { grade: fields });
      } catch (e) {
        // A live change the operation refuses keeps the preview that was there.
        if (!live) page.message(e instanceof Error ? e.message : String(e), true);
        return;
      }
      if (live) page.set_preview(next, false);
      // A press and release that changed nothing leaves no undo step.
      else if (stored_grade(find_clip(next, clipId)?.clip.grade) === stored_grade(find_clip(from, clipId)?.clip.grade))
        page.set_preview(null, false);
      else page.commit(next);
    },
  };
}

export function clip_grade_commands(page: EditorPage, source: GradeSource, clipId: string): GradeCommands {
  return {
    copy: () => {
      page.copiedGrade = source.grade();
      page.message("Grade copied");
    },
    paste: () => {
      const copied = page.copiedGrade;
      if (!copied) page.message("Copy a grade first", true);
      else page.run((p) => with_grade(p, clipId, copied));
    },
    apply_to_all: () => {
      const grade = source.grade();
      page.run((p) => apply_grade_to_all(p, grade));
    },
    reset: () => page.run((p) => with_grade(p, clipId, default_grade())),
  };
}
