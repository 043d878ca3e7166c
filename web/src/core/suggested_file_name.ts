// The file name a save dialog proposes, made from a name the user typed. The file dialog refuses
// single quotes (the apostrophe and the four typographic ones) and control characters, so the
// quotes are left out and the controls become blanks: "Director's cut" is offered as "Directors cut".
// The bidirectional controls are left out too: a right-to-left override would show the name, and
// its ending, reversed ("Holiday\u202Egpj.exe.mp4" reads as "Holiday4pm.exe.jpg").
const QUOTES = new Set(["'", "\u2018", "\u2019", "\u201A", "\u201B"]);
const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/u;

function isControl(c: string): boolean {
  const code = c.charCodeAt(0);
  return code < 0x20 || code === 0x7f;
}

// The longest file name Linux file systems take, in bytes of UTF-8.
const NAME_MAX = 255;
const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

/** The start of `text` that fits in `room` bytes, cut between characters as people see them. */
function fittingStart(text: string, room: number): string {
  let kept = "";
  let used = 0;
  for (const { segment } of new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text)) {
    used += utf8Bytes(segment);
    if (used > room) break;
    kept += segment;
  }
  return kept;
}

export function suggestedFileName(name: string, ending: string): string {
  const kept = [...name]
    .filter((c) => !QUOTES.has(c) && !BIDI_CONTROLS.test(c))
    .map((c) => (isControl(c) ? " " : c))
    .join("")
    .replace(/ {2,}/g, " ")
    .trim();
  return `${fittingStart(kept || "Untitled", NAME_MAX - utf8Bytes(ending))}${ending}`;
}
