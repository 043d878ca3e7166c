// Page switching. A page is shown only by a click on its navigation link; every other way of
// changing page clicks that link.
import { pageHooks } from "../core/page_hooks";
import { need } from "../ui/el";

export function navLinks(): HTMLAnchorElement[] {
  return [...need("nav").querySelectorAll<HTMLAnchorElement>("a[data-page]")];
}

export function pageSections(): HTMLElement[] {
  return [...need("app").querySelectorAll<HTMLElement>(":scope > section.page")];
}

export function showPage(page: string): void {
  navLinks()
    .find((a) => a.dataset.page === page)
    ?.click();
}

/** The key of the page marked as shown ("generate" when none is). */
export function shownPage(): string {
  return pageSections().find((s) => s.classList.contains("on"))?.dataset.page ?? "generate";
}

const linkName = (link: HTMLElement) => (link.textContent ?? "").trim();

export function pageName(page: string): string {
  const link = navLinks().find((a) => a.dataset.page === page);
  return link ? linkName(link) : page;
}

/** Whether the keyboard is on nothing the user sees: the page's body, or a control of a page not shown. */
export function focusLost(): boolean {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return true;
  return active.closest("[hidden], section.page:not(.on)") !== null;
}

/** Puts the keyboard on the shown page: its main input when it has one, else the page itself. */
export function focusShownPage(): void {
  const section = pageSections().find((s) => s.classList.contains("on"));
  if (!section) return;
  if (!section.hasAttribute("tabindex")) section.tabIndex = -1;
  (section.querySelector<HTMLElement>("[data-main-input]") ?? section).focus({ preventScroll: true });
}

function switchTo(link: HTMLAnchorElement): void {
  const page = link.dataset.page ?? "";
  for (const a of navLinks()) {
    a.classList.remove("on");
    a.removeAttribute("aria-current");
  }
  link.classList.add("on");
  link.setAttribute("aria-current", "page");
  if (page !== "live") pageHooks.stopLivePreview();
  for (const section of pageSections()) section.classList.toggle("on", section.dataset.page === page);
  need("chrome-page").textContent = `— ${linkName(link)}`;
  // A key or a card switched the page: the keyboard goes along instead of staying on the hidden one.
  if (focusLost()) focusShownPage();
  if (page === "library") void pageHooks.refreshLibrary();
  if (page === "settings") void pageHooks.settingsShown();
  if (page === "editor") pageHooks.editorShown();
}

export function wireNavigation(): void {
  // A page given the keyboard (by a link, a key or the palette) is read by its name.
  for (const section of pageSections())
    if (!section.hasAttribute("aria-label") && !section.hasAttribute("aria-labelledby"))
      section.setAttribute("aria-label", pageName(section.dataset.page ?? ""));
  need("nav").addEventListener("click", (e) => {
    const link = e.target instanceof Element ? e.target.closest<HTMLAnchorElement>("a[data-page]") : null;
    if (!link) return;
    e.preventDefault();
    switchTo(link);
  });
}
