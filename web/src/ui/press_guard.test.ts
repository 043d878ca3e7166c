// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { DOUBLE_PRESS_MS, pressGuard, wireDoubleClickGuard } from "./press_guard";

function later(): { promise: Promise<void>; settle: () => void } {
  let settle = () => undefined as void;
  const promise = new Promise<void>((resolve) => (settle = resolve));
  return { promise, settle };
}

describe("pressGuard", () => {
  it.each([
    ["a second press right after the first", [0, 30], 1],
    ["a press after the double-click time", [0, DOUBLE_PRESS_MS + 1], 2],
    ["three quick presses, then one later", [0, 20, 60, DOUBLE_PRESS_MS + 100], 2],
  ])("%s does the work %i time(s)", (_, times, works) => {
    let clock = 0;
    let count = 0;
    const guard = pressGuard(() => clock);
    for (const t of times) {
      clock = t;
      guard.press(() => void (count += 1));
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
    guard.press(() => void (count += 1));
    expect([count, guard.busy]).toEqual([1, true]);
    first.settle();
    await first.promise;
    await Promise.resolve();
    guard.press(() => void (count += 1));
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
    guard.press(() => void (count += 1), new MouseEvent("click", { detail: 2 }));
    expect([count, guard.busy]).toEqual([1, false]);
    guard.press(() => void (count += 1), new MouseEvent("click", { detail: 1 }));
    expect(count).toBe(2);
    // The page's own click() right after is meant.
    guard.press(() => void (count += 1), new MouseEvent("click", { detail: 0 }));
    expect(count).toBe(3);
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
});
