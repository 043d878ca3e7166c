// The colour panel's commands on a project: a clip's grade replaced whole (paste, reset) and one
// grade given to every picture clip.
import { copyProject, findClip, type ClipGrade, type EditorProject } from "../../../editor/project";
import { lastPathPart, shownName } from "../../../core/path_name";
import { HostFailure } from "../../../host/bridge";

function gradeCopy(grade: ClipGrade): ClipGrade {
  return JSON.parse(JSON.stringify(grade)) as ClipGrade;
}

/** The clip's grade becomes a copy of the one given; fields it held beyond it are dropped. */
export function withGrade(project: EditorProject, clipId: string, grade: ClipGrade): EditorProject {
  const next = copyProject(project);
  const found = findClip(next, clipId);
  if (!found) throw new HostFailure("The clip to grade is no longer on the timeline.", "not_found");
  found.clip.grade = gradeCopy(grade);
  return next;
}

/** Every clip of every video track, locked ones too, gets a copy of the grade; audio clips keep theirs. */
export function applyGradeToAll(project: EditorProject, grade: ClipGrade): EditorProject {
  const next = copyProject(project);
  for (const track of next.tracks) {
    if (track.kind !== "video") continue;
    for (const clip of track.clips) clip.grade = gradeCopy(grade);
  }
  return next;
}

/** The LUT's file name as the panel shows it. */
export function lutName(path: string): string {
  return path === "" ? "No LUT" : shownName(lastPathPart(path));
}
