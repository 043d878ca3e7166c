// The edits Ctrl+Z takes back on the Fusion page. Each stored state of the graph is kept as the JSON
// text that was stored, with what the edit that made it was called, so an undo goes back one stored
// state and says what it took back.
const DEPTH = 100;

interface Step {
  text: string;
  what: string;
  /** Edits with the same key in a row are one step (the keys typed into one field). */
  key: string;
}

export interface Undone {
  /** The graph's text as it was before the edit. */
  text: string;
  what: string;
}

export class GraphHistory {
  private steps: Step[] = [];

  /** Starts again from the graph as loaded: nothing to undo. */
  reset(text: string): void {
    this.steps = [{ text, what: "", key: "" }];
  }

  record(text: string, what: string, key = ""): void {
    const top = this.steps.at(-1);
    if (top?.text === text) return;
    if (key && top?.key === key && this.steps.length > 1) top.text = text;
    else this.steps.push({ text, what, key });
    if (this.steps.length > DEPTH) this.steps.shift();
  }

  undo(): Undone | undefined {
    if (this.steps.length < 2) return undefined;
    const { what } = this.steps.pop()!;
    return { text: this.steps.at(-1)!.text, what };
  }
}
