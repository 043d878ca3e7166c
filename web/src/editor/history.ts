// Undo history of committed projects. Projects handed in are never changed afterwards, so the
// history keeps them by reference. Each step keeps the word for what it did ("move", "split"), so
// an undo can say what it took back.
import type { EditorProject } from "./project";

export const HISTORY_LIMIT = 200;

export class EditHistory {
  current: EditorProject;
  readonly past: EditorProject[] = [];
  readonly future: EditorProject[] = [];
  /** The step that made `current`, and those that made each project of `past` and `future`. */
  private step = "";
  private readonly pastSteps: string[] = [];
  private readonly futureSteps: string[] = [];

  constructor(first: EditorProject) {
    this.current = first;
  }

  get canUndo(): boolean {
    return this.past.length > 0;
  }

  get canRedo(): boolean {
    return this.future.length > 0;
  }

  /** What undo would take back, or "" with nothing to undo. */
  get undoStep(): string {
    return this.canUndo ? this.step : "";
  }

  /** What redo would do again, or "" with nothing to redo. */
  get redoStep(): string {
    return this.futureSteps.at(-1) ?? "";
  }

  push(project: EditorProject, step = "edit"): void {
    if (project === this.current) return;
    this.past.push(this.current);
    this.pastSteps.push(this.step);
    if (this.past.length > HISTORY_LIMIT) {
      this.past.shift();
      this.pastSteps.shift();
    }
    this.future.length = 0;
    this.futureSteps.length = 0;
    this.current = project;
    this.step = step;
  }

  undo(): EditorProject {
    const previous = this.past.pop();
    if (previous) {
      this.future.push(this.current);
      this.futureSteps.push(this.step);
      this.current = previous;
      this.step = this.pastSteps.pop() ?? "";
    }
    return this.current;
  }

  redo(): EditorProject {
    const following = this.future.pop();
    if (following) {
      this.past.push(this.current);
      this.pastSteps.push(this.step);
      this.current = following;
      this.step = this.futureSteps.pop() ?? "";
    }
    return this.current;
  }
}
