// What the colour panel's controls read and write: the clip's normalised grade as the viewer shows
// it, and changes that preview (live) or commit.
import type { ClipGrade } from "../../../editor/project";

export interface GradeSource {
  grade(): ClipGrade;
  change(fields: Partial<ClipGrade>, live: boolean): void;
}
