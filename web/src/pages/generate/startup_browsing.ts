// While the studio is browsed as the engine starts, Generate says so and its drop zone takes nothing.
import { showSplash } from "../../boot/splash";
import { watchStartupBrowsing } from "../../core/startup_browsing";
import { el, need } from "../../ui/el";

const STARTING_SUB = "Engine is starting. Browse your studio and library; generation unlocks when ready.";

function startupNote(): HTMLElement {
  const back = el("a", { href: "#" }, ["Return to startup"]);
  back.addEventListener("click", (e) => {
    e.preventDefault();
    showSplash();
  });
  return el("div", { id: "startup-note", class: "startup-note" }, [
    "Engine starting · Studio browsing is available. ",
    back,
  ]);
}

export function wireStartupBrowsing(): void {
  const sub = need("page-sub");
  const drop = need("drop");
  const note = startupNote();
  let subtitleBefore = "";
  watchStartupBrowsing((browsing) => {
    drop.style.pointerEvents = browsing ? "none" : "";
    drop.tabIndex = browsing ? -1 : 0;
    if (browsing) {
      sub.closest("section.page")?.prepend(note);
      subtitleBefore = sub.textContent;
      sub.textContent = STARTING_SUB;
    } else {
      note.remove();
      sub.textContent = subtitleBefore;
    }
  });
}
