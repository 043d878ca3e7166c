// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { DOUBLE_PRESS_MS, pressGuard, wireDoubleClickGuard } from "./press_guard";

/** A click of the pointer as the window delivers it (a test cannot make a trusted event). */
const CLICK = { isTrusted: true, detail: 1 };
const KEY = { isTrusted: true, detail: 0 };

function later(): { promise: Promise<void>; settle: () => void } {
  let settle = () => undefined as void;
  const promise = new Promise<void>((resolve) => (settle = resolve));
  return { promise, settle };
}

describe("pressGuard", () => {
  it.each([
    ["a second click right after the first", [0, 30], CLICK, 1],
    ["a click after the double-click time", [0, DOUBLE_PRESS_MS + 1], CLICK, 2],
    ["three quick clicks, then one later", [0, 20, 60, DOUBLE_PRESS_MS + 100], CLICK, 2],
    ["two quick presses of Enter", [0, 30], KEY, 2],
    ["two quick clicks the page's script makes", [0, 30], { isTrusted: false, detail: 1 }, 2],
  ])("%s does the work as often as said", (_, times, event, works) => {
    let clock = 0;
    let count = 0;
    const guard = pressGuard(() => clock);
    for (const t of times) {
      clock = t;
      guard.press(() => void (count += 1), event);
    }
    expect(count).toBe(works);
  });

  it("does nothing while the work of a press is under way, also long after it, and takes the next one after", async () => {
    let clock = 0;
    let count = 0;
    const guard = pressGuard(() => clock);
    const first = later();
    guard.press(() => {
      count += 1;
      return first.promise;
    });
    clock = 10_000;
    guard.press(() => void (count += 1), KEY);
    expect([count, guard.busy]).toEqual([1, true]);
    first.settle();
    await first.promise;
    await Promise.resolve();
    guard.press(() => void (count += 1), CLICK);
    expect([count, guard.busy]).toEqual([2, false]);
  });

  it("counts the second click of a platform double click as the same press, and a failed work frees it", async () => {
    let clock = 0;
    let count = 0;
    const guard = pressGuard(() => clock);
    const failing = Promise.reject(new Error("dialog failed"));
    guard.press(() => {
      count += 1;
      return failing;
    });
    await failing.catch(() => undefined);
    await Promise.resolve();
    clock = 10_000;
    guard.press(() => void (count += 1), { isTrusted: true, detail: 2 });
    expect([count, guard.busy]).toEqual([1, false]);
    guard.press(() => void (count += 1), CLICK);
    expect(count).toBe(2);
  });
});

describe("the double-click guard", () => {
  it("drops a second click that lands on another control than the first, and keeps one on the same", () => {
    wireDoubleClickGuard(document);
    const presses: string[] = [];
    const button = (name: string) => {
      const b = document.createElement("button");
      b.textContent = name;
      b.addEventListener("click", () => presses.push(name));
      document.body.append(b);
      return b;
    };
    const again = button("Again");
    const play = button("Play");
    const click = (target: Element, detail: number) =>
      target.dispatchEvent(new MouseEvent("click", { detail, bubbles: true, cancelable: true }));
    // The first click redrew the list: a Cancel now sits where Again was.
    click(again, 1);
    const cancel = button("Cancel");
    click(cancel, 2);
    // A double click on one control reaches it twice (its own guard decides), keys always reach it.
    click(play, 1);
    click(play, 2);
    click(cancel, 0);
    expect(presses).toEqual(["Again", "Play", "Play", "Cancel"]);
  });

  it("tells two quick clicks apart when a key or another click came between them", () => {
    wireDoubleClickGuard(document);
    let clock = 0;
    let count = 0;
    const guard = pressGuard(() => clock);
    const clickAt = (t: number) => {
      clock = t;
      // The document counts the click before the control's own listener sees it.
      document.body.dispatchEvent(new MouseEvent("click", { detail: 1, bubbles: true }));
      guard.press(() => void (count += 1), CLICK);
    };
    clickAt(0);
    clickAt(30);
    expect(count).toBe(1);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    clickAt(60);
    expect(count).toBe(2);
  });
});
