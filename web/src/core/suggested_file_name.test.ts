import { describe, expect, it } from "vitest";
import { suggestedFileName } from "./suggested_file_name";

describe("suggestedFileName", () => {
  it.each([
    ["Director's cut", ".zorvedit", "Directors cut.zorvedit"],
    ["\u2018Night\u2019 \u201Atake\u201B", ".mp4", "Night take.mp4"],
    ["two\nlines\tand\u007Fmore", ".mp4", "two lines and more.mp4"],
    ["'''", ".mp4", "Untitled.mp4"],
    ['Bob "B" $x; ok', ".mp4", 'Bob "B" $x; ok.mp4'],
  ])("%j", (name, ending, expected) => {
    expect(suggestedFileName(name, ending)).toBe(expected);
  });
});
