// The studio's keyboard shortcuts, one table for the whole window. The editor's own keys are its page's.
import { pageHooks } from "../core/page_hooks";
import { find, need } from "../ui/el";
import { togglePalette } from "./command_palette";
import { showPage } from "./navigation";
import { toggleSidebar } from "./side_bar";

/** Ctrl+1 to Ctrl+7, in this order. */
export const PAGE_SHORTCUTS = ["generate", "storyboard", "library", "queue", "presets", "settings", "live"];

/** Closes whatever overlay is open; false when there was none. */
function closeOverlay(): boolean {
  const dialogs = [...document.querySelectorAll<HTMLDialogElement>("dialog[open]")];
  if (dialogs.length > 0) {
    for (const d of dialogs) d.close();
    return true;
  }
  const lightbox = find("lightbox");
  if (lightbox && !lightbox.hidden) {
    lightbox.hidden = true;
    return true;
  }
  return false;
}

/** The action of a key press, or null when the studio leaves the key alone. */
export function shortcutAction(e: KeyboardEvent): (() => void) | null {
  const mod = e.ctrlKey || e.metaKey;
  const page = mod && /^[1-7]$/.test(e.key) ? PAGE_SHORTCUTS[Number(e.key) - 1] : undefined;
  if (page) return () => showPage(page);
  if (mod && e.key.toLowerCase() === "k") return togglePalette;
  if (e.ctrlKey && e.key === "\\") return toggleSidebar;
  if (e.ctrlKey && e.key === "Enter") return () => pageHooks.generateNow();
  return null;
}

export function wireShortcuts(): void {
  document.addEventListener("keydown", (e) => {
    // The start screen takes none of the studio's keys.
    if (need("app").hidden) return;
    const act = shortcutAction(e);
    if (act) {
      e.preventDefault();
      act();
      return;
    }
    if (e.key === "Escape" && closeOverlay()) e.preventDefault();
  });
}
