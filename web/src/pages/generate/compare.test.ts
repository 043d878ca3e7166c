// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { need } from "../../ui/el";
import { setCompareSource, wireCompare } from "./compare";

const shown = () => ["cmp-img", "cmp-line", "cmp-range"].map((id) => !need(id).hidden);

beforeEach(() => {
  loadPageMarkup();
  wireCompare();
});
afterEach(() => vi.restoreAllMocks());

describe("compare", () => {
  it("holds one object URL for an image source and turns off without one", () => {
    let n = 0;
    const made = vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:${++n}`);
    const revoked = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const compare = need<HTMLButtonElement>("btn-compare");
    expect(compare.disabled).toBe(true);

    setCompareSource(new File([new Uint8Array(4)], "a.png", { type: "image/png" }));
    expect(compare.disabled).toBe(false);
    compare.click();
    expect(shown()).toEqual([true, true, true]);
    const range = need<HTMLInputElement>("cmp-range");
    range.value = "25";
    range.dispatchEvent(new Event("input"));
    expect([need("cmp-img").style.clipPath, need("cmp-line").style.left]).toEqual(["inset(0 75% 0 0)", "25%"]);

    setCompareSource(new File([new Uint8Array(4)], "b.jpg", { type: "image/jpeg" }));
    expect(revoked).toHaveBeenCalledWith("blob:1");
    expect(need<HTMLImageElement>("cmp-img").src).toBe("blob:2");
    expect(shown()).toEqual([true, true, true]);

    setCompareSource(new File([new Uint8Array(4)], "c.mp4", { type: "video/mp4" }));
    expect(revoked).toHaveBeenLastCalledWith("blob:2");
    expect(made).toHaveBeenCalledTimes(2);
    expect([compare.disabled, ...shown()]).toEqual([true, false, false, false]);
  });
});
