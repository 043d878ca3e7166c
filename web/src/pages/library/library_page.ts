// The Library page: every render of the output folder as a grid of cards, newest first.
import { reloadLibrary } from "../../core/library_state";
import { wireLightbox } from "./lightbox";

/** Fetches the listing again and redraws from it; never fails (a failed fetch shows an empty library). */
export async function refreshLibrary(): Promise<void> {
  await reloadLibrary();
}

export function wireLibraryPage(): void {
  wireLightbox();
}
