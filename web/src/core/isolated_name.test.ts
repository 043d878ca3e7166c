import { describe, expect, it } from "vitest";
import { isolated } from "./isolated_name";

describe("isolated", () => {
  it.each([
    ["render_001.png", "render_001.png"],
    ["Café 影.mp4", "Café 影.mp4"],
    ["Holiday\u202Egpj.exe.mp4", "\u2068Holiday\u202Egpj.exe.mp4\u2069"],
    ["\u05E9\u05DC\u05D5\u05DD.png", "\u2068\u05E9\u05DC\u05D5\u05DD.png\u2069"],
    ["\u0639\u064A\u062F 2.mp4", "\u2068\u0639\u064A\u062F 2.mp4\u2069"],
    ["a\u2066b", "\u2068a\u2066b\u2069"],
  ])("%j is set into a sentence as %j", (name, shown) => {
    expect(isolated(name)).toBe(shown);
  });
});
