// Whether an element is on the page shown: one outside every page counts as shown.
export function onShownPage(element: Element): boolean {
  return element.closest("section.page")?.classList.contains("on") !== false;
}
