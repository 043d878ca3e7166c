import { describe, expect, it } from "vitest";
import { scalarText } from "./scalar_text";

describe("text of an outside value", () => {
  it.each([
    ["name.png", "name.png"],
    [7, "7"],
    [false, "false"],
    [undefined, ""],
    [null, ""],
    [{ name: "x" }, ""],
    [["a"], ""],
  ])("%j reads as %j", (value, text) => {
    expect(scalarText(value)).toBe(text);
  });
});
