// A message the user must read: written into its line and, when it is out of sight, scrolled to the
// middle of the window, so what it speaks of (just above or below it) is in sight as well.
import { onShownPage } from "./shown_page";

function inSight(line: HTMLElement): boolean {
  const box = line.getBoundingClientRect();
  return box.top >= 0 && box.bottom <= window.innerHeight;
}

/** `quoted` is another party's own words (an engine's last log line): shown apart, as a quotation. */
export function showMessage(line: HTMLElement, text: string, quoted = ""): void {
  line.textContent = text;
  if (quoted !== "") {
    const words = document.createElement("q");
    words.className = "quoted-words";
    words.textContent = quoted;
    line.append(words);
  }
  line.hidden = false;
  // A line on a page that is not shown is read when the page opens: measuring it would only lay out the studio.
  if (text !== "" && onShownPage(line) && !inSight(line)) line.scrollIntoView({ block: "center" });
}
