// A path's last component. Only "/" separates folders: "\" is a letter of a name like any other.
export function lastPathPart(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}
