// The current output: the full path ("/" separators) of the file the studio last showed as a result.
// The Generate page sets it when a render finishes or a recent render is chosen; the lightbox when it
// opens a file.
let path = "";

export function currentOutputPath(): string {
  return path;
}

export function setCurrentOutputPath(next: string): void {
  path = next;
}

/** The last component of a path, "\" and "/" both taken as separators. */
export function fileNameOf(full: string): string {
  return full.split(/[\\/]/).pop() ?? "";
}
