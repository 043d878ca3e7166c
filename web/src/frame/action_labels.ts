// How the action table's shortcuts are shown: a button's tooltip and key caps, the foot's hints and a
// list of shortcuts.
import { el, need } from "../ui/el";
import { studioActions, toolAction, type Keys } from "./studio_actions";
import { pageFault } from "../core/page_fault";

/** The caps of a shortcut; `narrow` shows the Return key as its arrow. */
export function keyCaps(keys: Keys, narrow = false): string[] {
  const names: Record<string, string> = { Enter: narrow ? "↵" : "Enter", Escape: "Esc" };
  const key = Object.hasOwn(names, keys.key) ? names[keys.key]! : keys.key.toUpperCase();
  return keys.mod ? ["Ctrl", key] : [key];
}

const kbds = (caps: readonly string[]) => caps.map((c) => el("kbd", {}, [c]));

/** The tooltip "Label (Ctrl+K)" and, in the button's `.keys`, its caps. */
export function labelActionButton(button: HTMLElement, name: string): void {
  const { label, keys } = toolAction(name);
  button.title = keys ? `${label} (${keyCaps(keys).join("+")})` : label;
  if (keys) button.querySelector(".keys")?.replaceChildren(...kbds(keyCaps(keys, true)));
}

/** The foot's `.hint[data-action]` spans: the caps, then the hint. */
export function drawFootHints(): void {
  for (const span of need("chrome-foot").querySelectorAll<HTMLElement>(".hint[data-action]")) {
    const { keys, hint = "" } = toolAction(span.dataset.action ?? "");
    const word = hint.charAt(0).toUpperCase() + hint.slice(1);
    span.replaceChildren(...kbds(keys ? keyCaps(keys, true) : []), ` ${word}`);
  }
}

/**
 * "Ctrl+Enter generate · Ctrl+1…7 switch page" for the named actions, in that order; a name stands also
 * for its family ("page" for every "page:…"), whose keys are shown as a range.
 */
export function shortcutList(names: readonly string[]): (Node | string)[] {
  const keyed = studioActions().filter((a) => a.keys);
  const lines = names.map((name) => {
    const family = keyed
      .filter((a) => a.name === name || a.name.startsWith(`${name}:`))
      .sort((a, b) => (a.keys?.key ?? "").localeCompare(b.keys?.key ?? ""));
    const first = family[0];
    const last = family.at(-1);
    if (!first?.keys || !last?.keys) throw pageFault(`no shortcut for ${name}`);
    const caps = keyCaps(first.keys);
    if (family.length > 1) caps[caps.length - 1] += `…${keyCaps(last.keys).at(-1)}`;
    return [...kbds(caps).flatMap((k, i) => (i === 0 ? [k] : ["+", k])), ` ${first.hint ?? ""}`];
  });
  return lines.flatMap((line, i) => (i === 0 ? line : [" · ", ...line]));
}
