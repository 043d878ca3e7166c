// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { trapFocus } from "./focus_trap";

function tab(shift = false): void {
  const event = new KeyboardEvent("keydown", { key: "Tab", shiftKey: shift, bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(event);
}

function modal(...labels: string[]): HTMLElement {
  const box = document.createElement("div");
  box.tabIndex = -1;
  for (const label of labels) {
    const button = document.createElement("button");
    button.textContent = label;
    box.append(button);
  }
  document.body.append(box);
  return box;
}

function focused(): string {
  return document.activeElement?.textContent ?? "";
}

describe("trapFocus", () => {
  afterEach(() => document.body.replaceChildren());

  it("goes round the modal's own controls both ways, skipping disabled and hidden ones", () => {
    const behind = modal("Behind");
    behind.querySelector("button")!.focus();
    const box = modal("First", "Off", "Gone", "Last");
    box.querySelectorAll("button")[1]!.disabled = true;
    box.querySelectorAll("button")[2]!.hidden = true;
    const trap = trapFocus(box);
    box.querySelector("button")!.focus();
    tab();
    expect(focused()).toBe("Last");
    tab();
    expect(focused()).toBe("First");
    tab(true);
    expect(focused()).toBe("Last");
    trap.release();
    expect(focused()).toBe("Behind");
  });

  it("brings focus that leaves the modal back, and only the top modal of a stack acts", () => {
    const behind = modal("Behind");
    const lower = modal("Lower");
    const lowerTrap = trapFocus(lower);
    lower.querySelector("button")!.focus();
    const upper = modal("Upper A", "Upper B");
    const upperTrap = trapFocus(upper);
    behind.querySelector("button")!.focus();
    expect(focused()).toBe("Upper A");
    tab();
    expect(focused()).toBe("Upper B");
    upperTrap.release();
    expect(focused()).toBe("Lower");
    tab();
    expect(focused()).toBe("Lower");
    lowerTrap.release();
    lowerTrap.release();
    behind.querySelector("button")!.focus();
    expect(focused()).toBe("Behind");
  });
});
