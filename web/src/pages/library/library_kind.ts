// What a Library file is, by its name.
import { hasExtension } from "../../core/library_listing";

export type LibraryKind = "still" | "model" | "video";

export function libraryKind(name: string): LibraryKind {
  if (hasExtension(name, ["png", "jpg", "jpeg", "webp"])) return "still";
  if (hasExtension(name, ["glb"])) return "model";
  return "video";
}
