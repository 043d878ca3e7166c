import { describe, expect, it } from "vitest";
import { suggestedFileName } from "./suggested_file_name";

describe("suggestedFileName", () => {
  it.each([
    ["Director's cut", ".zorvedit", "Directors cut.zorvedit"],
    ["\u2018Night\u2019 \u201Atake\u201B", ".mp4", "Night take.mp4"],
    ["two\nlines\tand\u007Fmore", ".mp4", "two lines and more.mp4"],
    ["'''", ".mp4", "Untitled.mp4"],
    ["Holiday\u202Egpj.exe", ".mp4", "Holidaygpj.exe.mp4"],
    ["\u2067\u200F\u0639\u064A\u062F\u2069 \u202Ax\u202C\u061C", ".mp4", "\u0639\u064A\u062F x.mp4"],
    ["\u202E\u2066", ".mp4", "Untitled.mp4"],
    ['Bob "B" $x; ok', ".mp4", 'Bob "B" $x; ok.mp4'],
    ["影".repeat(85), ".zorvedit", `${"影".repeat(82)}.zorvedit`],
    [`${"a".repeat(245)}👩‍💻 team`, ".mp4", `${"a".repeat(245)}.mp4`],
    [`${"a".repeat(200)}Cafe\u0301`, ".zorvedit", `${"a".repeat(200)}Cafe\u0301.zorvedit`],
  ])("%j", (name, ending, expected) => {
    expect(suggestedFileName(name, ending)).toBe(expected);
  });
});
