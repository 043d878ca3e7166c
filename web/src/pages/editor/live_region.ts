// The editor's polite live region: what an edit made of the project, in the words a screen reader
// speaks once the user pauses. The clips' own names change too, but the web view says nothing of a
// change to an element's name, nor of new text in an element it has shown: only of an element added.
import { el } from "../../ui/el";

export class LiveRegion {
  constructor(private readonly region: HTMLElement) {}

  /** A new paragraph each time, so that the words are sent, and sent again when they repeat. */
  say(text: string): void {
    this.region.replaceChildren(el("p", {}, [text]));
  }
}
