// The interface level: Simple hides the controls the pages mark pro-only, Pro shows every control.
import { readText, STORAGE_KEYS, writeText } from "../core/storage";
import { el, need } from "../ui/el";

export type InterfaceLevel = "simple" | "pro";

function storedLevel(): InterfaceLevel {
  return readText(STORAGE_KEYS.interfaceLevel) === "simple" ? "simple" : "pro";
}

export function setInterfaceLevel(level: InterfaceLevel): void {
  document.body.classList.toggle("ui-simple", level === "simple");
  document.body.classList.toggle("ui-pro", level === "pro");
  for (const button of need("layout-switch").querySelectorAll<HTMLButtonElement>("button[data-level]")) {
    const on = button.dataset.level === level;
    button.classList.toggle("on", on);
    button.setAttribute("aria-pressed", String(on));
  }
  writeText(STORAGE_KEYS.interfaceLevel, level);
}

export function wireInterfaceLevel(): void {
  const button = (level: InterfaceLevel, label: string, tip: string) => {
    const b = el("button", { type: "button", "data-level": level, title: tip, "aria-pressed": "false" }, [label]);
    b.addEventListener("click", () => setInterfaceLevel(level));
    return b;
  };
  need("chrome-switch").replaceChildren(
    el("div", { id: "layout-switch", class: "layout-switch", role: "group", "aria-label": "Interface level" }, [
      button("simple", "Simple", "Only the essentials"),
      button("pro", "Pro", "All controls"),
    ]),
  );
  setInterfaceLevel(storedLevel());
}
