// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { el } from "./el";

describe("el", () => {
  it("keeps markup in data as text", () => {
    const name = '<img src=x onerror="alert(1)">.json';
    const item = el("li", { class: "wf", "data-rel": name, hidden: false, draggable: true }, [
      name,
      el("b", {}, ["x"]),
    ]);
    expect(item.querySelector("img")).toBeNull();
    expect(item.textContent).toBe(`${name}x`);
    expect(item.getAttribute("data-rel")).toBe(name);
    expect(item.hasAttribute("hidden")).toBe(false);
    expect(item.getAttribute("draggable")).toBe("");
  });

  it("refuses inline handlers", () => {
    expect(() => el("a", { onclick: "go()" })).toThrow("inline handler onclick refused");
  });
});
