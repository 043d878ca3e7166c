// A message the user must read: written into its line and, when it is out of sight, scrolled to the
// middle of the window, so what it speaks of (just above or below it) is in sight as well.
function inSight(line: HTMLElement): boolean {
  const box = line.getBoundingClientRect();
  return box.top >= 0 && box.bottom <= window.innerHeight;
}

export function showMessage(line: HTMLElement, text: string): void {
  line.textContent = text;
  line.hidden = false;
  if (text !== "" && !inSight(line)) line.scrollIntoView({ block: "center" });
}
