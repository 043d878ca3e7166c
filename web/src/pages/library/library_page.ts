// The Library page: every render of the output folder as a grid of cards, newest first, 48 at a time.
import { isolated } from "../../core/isolated_name";
import { errorText } from "../../core/error_text";
import { listLibrary, type LibraryEntry } from "../../core/library_listing";
import { logLine } from "../../core/app_log";
import { forgetEntry, libraryEntries, listingFailure, onlyNewestListed, reloadLibrary } from "../../core/library_state";
import { outputRoot, outputUrl } from "../../engines/comfy/output_url";
import { invoke } from "../../host/bridge";
import { el, need } from "../../ui/el";
import { showMessage } from "../../ui/message_line";
import { onShownPage } from "../../ui/shown_page";
import { libraryCard } from "./library_card";
import { countText, passesFilter, type LibraryFilter } from "./library_filter";
import { lightboxOpen, lightboxPath, openLightbox, showLightboxGone, wireLightbox } from "./lightbox";
import { wireLightboxTools } from "./lightbox_tools";
import { libraryKind } from "./library_kind";
import { Thumbnails } from "./thumbnails";
import { wireLightboxRecipe } from "./lightbox_recipe";
import { shownName } from "../../core/path_name";

export const PAGE_SIZE = 48;

let thumbnails: Thumbnails;
let shown = 0;

/** The full path of an entry: output root, subfolder and name, "/" separators, empty parts left out. */
export function fullPath(entry: LibraryEntry): string {
  return [outputRoot(), entry.subfolder, entry.name].filter((p) => p !== "").join("/");
}

function currentFilter(): LibraryFilter {
  return {
    search: need<HTMLInputElement>("lib-search").value.trim(),
    project: need<HTMLSelectElement>("lib-project").value,
  };
}

const filtered = (): LibraryEntry[] => {
  const filter = currentFilter();
  return libraryEntries().filter((e) => passesFilter(e, filter));
};

function showCount(count: number): void {
  const newestOf = onlyNewestListed() ? libraryEntries().length : null;
  // A listing that failed says why where the count would be: an empty grid alone reads as no renders.
  need("lib-count").textContent = listingFailure() || countText(count, currentFilter().search, newestOf);
}

function moreButton(): HTMLButtonElement {
  const grid = need("grid");
  const next = grid.nextElementSibling;
  if (next instanceof HTMLButtonElement && next.id === "lib-more") return next;
  const button = el("button", { id: "lib-more", type: "button", class: "ghost lib-more" }, ["Show more"]);
  button.addEventListener("click", drawNextPage);
  grid.after(button);
  return button;
}

/** Whether the program still lists the entry's file (a failed listing counts as listed). */
async function stillListed(entry: LibraryEntry): Promise<boolean> {
  try {
    return (await listLibrary()).some((e) => e.name === entry.name && e.subfolder === entry.subfolder);
  } catch {
    return true;
  }
}

async function deleteEntry(entry: LibraryEntry, card: HTMLElement, path: string): Promise<void> {
  const name = isolated(shownName(entry.name));
  if (!window.confirm(`Delete ${name}? This cannot be undone.`)) return;
  const message = need("lib-msg");
  try {
    await invoke("delete_output", { path });
    message.textContent = "";
  } catch (e) {
    logLine(`library: delete ${path}: ${errorText(e)}`);
    // A file that is still there keeps its card; one already gone takes its card with it.
    if (await stillListed(entry)) {
      showMessage(message, `Could not delete ${name}: ${errorText(e)}`);
      return;
    }
    showMessage(message, `${name} was already gone from the output folder; its card is removed.`);
  }
  const wasListed = forgetEntry(entry);
  // The folder may have been read again while the delete was under way (the window came back), and the
  // grid drawn anew from that listing: this card is no longer in it, and the new one for the file may be.
  if (!card.isConnected) {
    if (wasListed) redrawGrid(shown);
    return;
  }
  thumbnails.forget(card);
  card.remove();
  shown = Math.max(0, shown - 1);
  const remaining = filtered().length;
  showCount(remaining);
  moreButton().hidden = shown >= remaining;
}

function clearMessage(): void {
  need("lib-msg").textContent = "";
}

function cardFor(entry: LibraryEntry): HTMLElement {
  const url = outputUrl({ filename: entry.name, subfolder: entry.subfolder, type: "output" });
  const path = fullPath(entry);
  const { card, image, unreadable } = libraryCard(entry, url, {
    open: () => openLightbox(url, entry.name, path),
    reveal: () => void invoke("reveal", { path }).catch(() => undefined),
    remove: () => void deleteEntry(entry, card, path),
  });
  // A model's tile is its own picture; its "thumbnail" would be the .glb file itself.
  if (libraryKind(entry.name) !== "model") thumbnails.watch(card, image, path, unreadable);
  return card;
}

function drawNextPage(): void {
  const list = filtered();
  showCount(list.length);
  const page = list.slice(shown, shown + PAGE_SIZE);
  shown += page.length;
  need("grid").append(...page.map(cardFor));
  moreButton().hidden = shown >= list.length;
}

/** Draws the grid again from the first card, as many cards as `atLeast` or one page. */
function redrawGrid(atLeast = 0): void {
  thumbnails.reset();
  need("grid").replaceChildren();
  shown = 0;
  do drawNextPage();
  while (shown < atLeast && !moreButton().hidden);
}

const libraryShown = () => onShownPage(need("grid"));

/**
 * Fetches the listing again and, while the page is shown, redraws from its first page; never fails (a
 * failed fetch shows none). A hidden page's grid and thumbnails wait: showing the page refreshes it.
 */
export async function refreshLibrary(): Promise<void> {
  // An answer overtaken by a newer one is not drawn: the newer one has been, or will be.
  if ((await reloadLibrary()) && libraryShown()) redrawGrid();
}

/** Whether a listing that answered names every file there is, so a file it leaves out is gone. */
const listedWhole = () => listingFailure() === "" && !onlyNewestListed();

/**
 * Reads the output folder again after something outside the studio may have changed it: a grid whose
 * files are still the same is left as it is; otherwise it is drawn again with as many cards as it
 * showed, without the files gone and with the new ones. A lightbox on a file that is gone says so.
 */
export async function followOutputFolder(): Promise<void> {
  const before = libraryEntries().map(fullPath).join("\n");
  if (!(await reloadLibrary())) return;
  const after = libraryEntries().map(fullPath);
  if (lightboxOpen() && listedWhole() && !after.includes(lightboxPath())) showLightboxGone();
  if (libraryShown() && after.join("\n") !== before) redrawGrid(shown);
}

export function wireLibraryPage(): void {
  thumbnails = new Thumbnails(need("grid").closest("section.page") ?? need("grid"));
  wireLightbox(() => void followOutputFolder());
  need("lib-refresh").addEventListener("click", () => void followOutputFolder());
  // Files are removed and added from outside (a file manager): coming back to the window reads the folder.
  const cameBack = () => {
    if (document.visibilityState === "visible" && (libraryShown() || lightboxOpen())) void followOutputFolder();
  };
  window.addEventListener("focus", cameBack);
  document.addEventListener("visibilitychange", cameBack);
  wireLightboxRecipe();
  wireLightboxTools();
  // A note about the last delete holds only until the user does something else on the page.
  const page = need("grid").closest("section.page") ?? need("grid");
  for (const kind of ["click", "input", "change"]) page.addEventListener(kind, clearMessage, true);
  need("lib-search").addEventListener("input", () => redrawGrid());
  need("lib-project").addEventListener("change", () => redrawGrid());
}
