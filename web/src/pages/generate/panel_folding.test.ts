// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useStorage } from "../../core/storage";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { wirePanelFolding } from "./panel_folding";

const stored = new Map<string, string>();

beforeEach(() => {
  stored.clear();
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  loadPageMarkup();
  wirePanelFolding();
});

afterEach(() => useStorage(null));

describe("control panels", () => {
  const folded = () =>
    [...document.querySelectorAll(".controls > .studio-panel:not(.preflight)")].map((p) =>
      p.classList.contains("folded"),
    );
  const title = (i: number) => document.querySelectorAll<HTMLElement>(".controls .panel-title")[i]!;

  it("starts with 04 and 05 folded and keeps a fold across a reload", () => {
    expect(folded()).toEqual([false, false, false, true, true]);
    expect(title(3).getAttribute("aria-expanded")).toBe("false");
    title(0).click();
    title(3).dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(stored.get("zorv.tol.fold.0")).toBe("1");
    expect(stored.get("zorv.tol.fold.3")).toBe("0");
    loadPageMarkup();
    wirePanelFolding();
    expect(folded()).toEqual([true, false, false, false, true]);
  });

  it("falls back to the first-start folds when storage cannot be read", () => {
    useStorage({
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    });
    loadPageMarkup();
    wirePanelFolding();
    title(4).click();
    expect(folded()).toEqual([false, false, false, true, false]);
  });
});
