// The crumb and the page bar follow whichever page is shown, and the editor's mode.
import { chooseEditorLayout, editorLayout, watchEditorLayout } from "../core/editor_layout";
import { need } from "../ui/el";
import { pageName, shownPage, showPage } from "./navigation";

function updateMarks(): void {
  const page = shownPage();
  const crumb = need("crumb-page");
  if (crumb.textContent !== pageName(page)) crumb.textContent = pageName(page);
  const mode = editorLayout().mode;
  for (const button of need("pagebar").querySelectorAll<HTMLButtonElement>("button[data-page]")) {
    const on = button.dataset.page === page && (button.dataset.mode === undefined || button.dataset.mode === mode);
    // Only real changes: the marks are recomputed on every class change in the studio.
    if (button.classList.contains("on") !== on) button.classList.toggle("on", on);
    // Edit and Color are one switch of the editor's mode: a screen reader hears which is on.
    if (button.dataset.mode !== undefined && button.getAttribute("aria-pressed") !== String(on))
      button.setAttribute("aria-pressed", String(on));
  }
}

export function wirePageMarks(): void {
  need("pagebar").addEventListener("click", (e) => {
    const button = e.target instanceof Element ? e.target.closest<HTMLButtonElement>("button[data-page]") : null;
    if (!button?.dataset.page) return;
    showPage(button.dataset.page);
    const mode = button.dataset.mode;
    if (mode === "edit" || mode === "color") chooseEditorLayout({ mode });
  });
  new MutationObserver(updateMarks).observe(need("app"), {
    subtree: true,
    attributes: true,
    attributeFilter: ["class"],
  });
  watchEditorLayout(updateMarks);
  updateMarks();
}
