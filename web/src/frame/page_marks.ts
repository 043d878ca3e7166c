// The crumb and the page bar follow whichever page is shown, and the editor's mode.
import { need } from "../ui/el";
import { pageName, shownPage, showPage } from "./navigation";

export const EDITOR_MODE_EVENT = "zorv:editor-mode";

function updateMarks(): void {
  const page = shownPage();
  const crumb = need("crumb-page");
  if (crumb.textContent !== pageName(page)) crumb.textContent = pageName(page);
  const mode = document.body.dataset.edmode ?? "edit";
  for (const button of need("pagebar").querySelectorAll<HTMLButtonElement>("button[data-page]")) {
    const on = button.dataset.page === page && (button.dataset.mode === undefined || button.dataset.mode === mode);
    // Only real changes: the marks are recomputed on every class change in the studio.
    if (button.classList.contains("on") !== on) button.classList.toggle("on", on);
  }
}

export function wirePageMarks(): void {
  need("pagebar").addEventListener("click", (e) => {
    const button = e.target instanceof Element ? e.target.closest<HTMLButtonElement>("button[data-page]") : null;
    if (!button?.dataset.page) return;
    showPage(button.dataset.page);
    if (button.dataset.mode) window.dispatchEvent(new CustomEvent(EDITOR_MODE_EVENT, { detail: button.dataset.mode }));
  });
  new MutationObserver(updateMarks).observe(need("app"), {
    subtree: true,
    attributes: true,
    attributeFilter: ["class"],
  });
  new MutationObserver(updateMarks).observe(document.body, { attributes: true, attributeFilter: ["data-edmode"] });
  updateMarks();
}
