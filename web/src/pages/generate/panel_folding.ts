// The folding panels of the Generate page's control column; each remembers its state.
import { panelFoldKey, readText, writeText } from "../../core/storage";
import { need } from "../../ui/el";

/** Panels 04 and 05 start folded. */
const FOLDED_AT_FIRST = 3;

export function wirePanelFolding(): void {
  const panels = need("app").querySelectorAll<HTMLElement>(".controls > .studio-panel");
  panels.forEach((panel, index) => {
    const title = panel.querySelector<HTMLElement>(".panel-title");
    if (!title) return;
    const stored = readText(panelFoldKey(index));
    const setFolded = (folded: boolean) => {
      panel.classList.toggle("folded", folded);
      title.setAttribute("aria-expanded", String(!folded));
    };
    setFolded(stored === null ? index >= FOLDED_AT_FIRST : stored === "1");
    title.tabIndex = 0;
    title.setAttribute("role", "button");
    const toggle = () => {
      const folded = !panel.classList.contains("folded");
      setFolded(folded);
      writeText(panelFoldKey(index), folded ? "1" : "0");
    };
    title.addEventListener("click", toggle);
    title.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" && e.key !== " ") return;
      e.preventDefault();
      toggle();
    });
  });
}
