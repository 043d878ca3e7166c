// What a Library file is, by its name.
import { hasExtension } from "../../core/library_listing";

export type LibraryKind = "still" | "model" | "video";

// An animated GIF is shown as a picture: the lightbox's image plays it, and WebKit's player cannot.
export function libraryKind(name: string): LibraryKind {
  if (hasExtension(name, ["png", "jpg", "jpeg", "webp", "gif"])) return "still";
  if (hasExtension(name, ["glb"])) return "model";
  return "video";
}
