// The last component of a path, "\" and "/" both taken as separators.
export function fileNameOf(full: string): string {
  return full.split(/[\\/]/).pop() ?? "";
}
