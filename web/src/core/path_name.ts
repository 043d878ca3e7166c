// A path's last component. Only "/" separates folders: "\" is a letter of a name like any other.
export function lastPathPart(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

// The program hands over a name's bytes that are not UTF-8 as U+FDD0 and the byte in two hex digits,
// and reads that text back to the very bytes; the page passes such text on as it came.
const NAME_BYTE = /\uFDD0([0-9A-Fa-f]{2})/g;

/** A name or path as the user reads it: each byte that is not UTF-8 written as "\xFE". */
export function shownName(path: string): string {
  return path.replace(NAME_BYTE, (_, hex: string) => `\\x${hex.toUpperCase()}`);
}
