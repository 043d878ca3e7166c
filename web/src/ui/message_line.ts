// A message the user must read: written into its line and scrolled into view when it is out of sight.
export function showMessage(line: HTMLElement, text: string): void {
  line.textContent = text;
  line.hidden = false;
  if (text !== "") line.scrollIntoView({ block: "nearest" });
}
