// The file name a save dialog proposes, made from a name the user typed. The file dialog refuses
// single quotes (the apostrophe and the four typographic ones) and control characters, so the
// quotes are left out and the controls become blanks: "Director's cut" is offered as "Directors cut".
const QUOTES = new Set(["'", "\u2018", "\u2019", "\u201A", "\u201B"]);

function isControl(c: string): boolean {
  const code = c.charCodeAt(0);
  return code < 0x20 || code === 0x7f;
}

export function suggestedFileName(name: string, ending: string): string {
  const kept = [...name]
    .filter((c) => !QUOTES.has(c))
    .map((c) => (isControl(c) ? " " : c))
    .join("")
    .replace(/ {2,}/g, " ")
    .trim();
  return `${kept || "Untitled"}${ending}`;
}
