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
  if (page === "library") void pageHooks.refreshLibrary();
  if (page === "settings") void pageHooks.settingsShown();
  if (page === "editor") pageHooks.editorShown();
}

export function wireNavigation(): void {
  need("nav").addEventListener("click", (e) => {
    const link = e.target instanceof Element ? e.target.closest<HTMLAnchorElement>("a[data-page]") : null;
    if (!link) return;
    e.preventDefault();
    switchTo(link);
  });
}
