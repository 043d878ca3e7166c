// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { modalOpen, openModal } from "./modal_stack";

function key(name: string, shift = false, from: Element | null = document.activeElement): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key: name, shiftKey: shift, bubbles: true, cancelable: true });
  (from ?? document.body).dispatchEvent(event);
  return event;
}

function modal(...labels: string[]): HTMLElement {
  const box = document.createElement("div");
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

describe("the modal stack", () => {
  afterEach(() => document.body.replaceChildren());

  it("goes round the modal's own controls both ways, skipping disabled and hidden ones", () => {
    const behind = modal("Behind");
    behind.querySelector("button")!.focus();
    const box = modal("First", "Off", "Gone", "Last");
    box.querySelectorAll("button")[1]!.disabled = true;
    box.querySelectorAll("button")[2]!.hidden = true;
    const held = openModal(box, () => held.release());
    box.querySelector("button")!.focus();
    key("Tab");
    expect(focused()).toBe("Last");
    key("Tab");
    expect(focused()).toBe("First");
    key("Tab", true);
    expect(focused()).toBe("Last");
    held.release();
    expect(focused()).toBe("Behind");
    expect(modalOpen()).toBe(false);
  });

  it("brings focus that leaves the modal back, and only the top modal of a stack acts", () => {
    const behind = modal("Behind");
    const lower = modal("Lower");
    const lowerHeld = openModal(lower, () => lowerHeld.release());
    lower.querySelector("button")!.focus();
    const upper = modal("Upper A", "Upper B");
    const upperHeld = openModal(upper, () => upperHeld.release());
    behind.querySelector("button")!.focus();
    expect(focused()).toBe("Upper A");
    key("Tab");
    expect(focused()).toBe("Upper B");
    upperHeld.release();
    expect(focused()).toBe("Lower");
    key("Tab");
    expect(focused()).toBe("Lower");
    lowerHeld.release();
    lowerHeld.release();
    behind.querySelector("button")!.focus();
    expect(focused()).toBe("Behind");
  });

  it("closes the top modal on Escape wherever the focus is, and swallows other keys pressed outside it", () => {
    const page = vi.fn();
    document.addEventListener("keydown", page);
    const lower = modal("Lower");
    const closeLower = vi.fn();
    openModal(lower, closeLower);
    const upper = modal("Upper");
    const upperHeld = openModal(upper, () => upperHeld.release());
    // The focus fell on the page (a click on the backdrop): a key there reaches no page listener.
    (document.activeElement as HTMLElement | null)?.blur();
    expect(key(" ", false, document.body).defaultPrevented).toBe(true);
    expect(page).not.toHaveBeenCalled();
    expect(focused()).toBe("Upper");
    // Keys inside go to the modal's controls as usual.
    key("Enter");
    expect(page).toHaveBeenCalledTimes(1);
    key("Escape", false, document.body);
    expect(modalOpen()).toBe(true);
    expect(closeLower).not.toHaveBeenCalled();
    expect(focused()).toBe("Lower");
    key("Escape");
    expect(closeLower).toHaveBeenCalledTimes(1);
    document.removeEventListener("keydown", page);
  });

  it("keeps the focus in place when the backdrop is pressed", () => {
    const backdrop = document.createElement("div");
    const box = modal("Inside");
    backdrop.append(box);
    document.body.append(backdrop);
    const held = openModal(box, () => held.release());
    box.querySelector("button")!.focus();
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    backdrop.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    held.release();
  });
});
