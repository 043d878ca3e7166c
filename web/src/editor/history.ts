// Undo history of committed projects. Projects handed in are never changed afterwards, so the
// history keeps them by reference.
import type { EditorProject } from "./project";

export const HISTORY_LIMIT = 200;

export class EditHistory {
  current: EditorProject;
  readonly past: EditorProject[] = [];
  readonly future: EditorProject[] = [];

  constructor(first: EditorProject) {
    this.current = first;
  }

  get canUndo(): boolean {
    return this.past.length > 0;
  }

  get canRedo(): boolean {
    return this.future.length > 0;
  }

  push(project: EditorProject): void {
    if (project === this.current) return;
    this.past.push(this.current);
    if (this.past.length > HISTORY_LIMIT) this.past.shift();
    this.future.length = 0;
    this.current = project;
  }

  undo(): EditorProject {
    const previous = this.past.pop();
    if (previous) {
      this.future.push(this.current);
      this.current = previous;
    }
    return this.current;
  }

  redo(): EditorProject {
    const following = this.future.pop();
    if (following) {
      this.past.push(this.current);
      this.current = following;
    }
    return this.current;
  }
}
