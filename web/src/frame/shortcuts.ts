// The studio's keyboard shortcuts, one listener for the whole window, keys as the action table names
// them. The editor's own keys are its page's; an open modal's keys are its own.
import { need } from "../ui/el";
import { modalOpen } from "../ui/modal_stack";
import { shortcutFor } from "./studio_actions";

export function wireShortcuts(): void {
  document.addEventListener("keydown", (e) => {
    // The start screen takes none of the studio's keys.
    if (need("app").hidden) return;
    const action = shortcutFor(e, modalOpen());
    if (!action) return;
    e.preventDefault();
    action.run();
  });
}
