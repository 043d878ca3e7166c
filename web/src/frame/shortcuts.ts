// The studio's keyboard shortcuts, one table for the whole window. The editor's own keys are its page's.
import { pageHooks } from "../core/page_hooks";
import { need } from "../ui/el";
import { togglePalette } from "./command_palette";
import { showPage } from "./navigation";
import { toggleSidebar } from "./side_bar";

/** Ctrl+1 to Ctrl+7, in this order. */
const PAGE_SHORTCUTS = ["generate", "storyboard", "library", "queue", "presets", "settings", "live"];

// The lightbox closes itself on Escape and lets go of its video, so it is left to its own handler.
/** Closes every open dialog element; false when there was none. */
function closeDialogs(): boolean {
  const dialogs = [...document.querySelectorAll<HTMLDialogElement>("dialog[open]")];
  for (const d of dialogs) d.close();
  return dialogs.length > 0;
}

/** The action of a key press, or null when the studio leaves the key alone. */
function shortcutAction(e: KeyboardEvent): (() => void) | null {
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
    if (e.key === "Escape" && closeDialogs()) e.preventDefault();
  });
}
