// The one way the interface makes elements: attributes and text nodes only, never markup from data.
import { pageFault } from "../core/page_fault";

export type Attrs = Record<string, string | number | boolean | null | undefined>;
export type Child = Node | string;

/**
 * `el("button", { class: "primary", disabled: true }, ["Retry"])`. Strings become text nodes;
 * `true` sets an empty attribute, `false`, null and undefined leave it out. Inline handlers are refused.
 */
export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attrs: Attrs = {},
  children: readonly Child[] = [],
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (/^on/i.test(name)) throw pageFault(`inline handler ${name} refused`);
    if (value === false || value === null || value === undefined) continue;
    element.setAttribute(name, value === true ? "" : String(value));
  }
  element.append(...children);
  return element;
}

/** An element the page markup must hold. */
export function need<T extends HTMLElement = HTMLElement>(id: string, root: Document = document): T {
  const found = root.getElementById(id);
  if (!found) throw pageFault(`page markup lacks #${id}`);
  return found as T;
}

/** An element that a page not yet present may or may not have put into the markup. */
export function find<T extends HTMLElement = HTMLElement>(id: string, root: Document = document): T | null {
  return root.getElementById(id) as T | null;
}
