import { describe, expect, it } from "vitest";
import { asciiDigits } from "./script_digits";
import { searchFolded } from "./search_fold";

describe("search folding", () => {
  it.each([
    ["istanbul", "İstanbul ılık"],
    ["ILIK", "İstanbul ılık"],
    ["ilik", "İstanbul ılık"],
    ["İSTANBUL", "istanbul"],
    ["ıstanbul", "ISTANBUL"],
    ["2024", "render ٢٠٢٤"],
    ["٢٠٢٤", "render 2024"],
    ["2024", "۲۰۲۴"],
    ["café", "cafe\u0301.png"],
  ])("%s finds %s", (query, name) => {
    expect(searchFolded(name)).toContain(searchFolded(query));
  });

  it("keeps other letters apart", () => {
    expect(searchFolded("ilk")).not.toContain(searchFolded("ılık"));
    expect(searchFolded("cafe")).not.toBe(searchFolded("café"));
  });

  it("reads the digits of several scripts and the wide ones by their value", () => {
    expect(asciiDigits("٠١٢٣٤٥٦٧٨٩ ۹ ९ ０９ 𝟗")).toBe("0123456789 9 9 09 9");
  });
});
