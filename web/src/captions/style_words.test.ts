import { describe, expect, it } from "vitest";
import { matchStyleWords, styleTags } from "./style_words";

const flat = (r: number, g: number, b: number) => {
  const px = new Uint8ClampedArray(64 * 64 * 4);
  for (let i = 0; i < px.length; i += 4) px.set([r, g, b, 255], i);
  return px;
};

describe("matchStyleWords", () => {
  it.each([
    ["mid-grey", flat(128, 128, 128), ["balanced exposure", "soft low contrast", "muted desaturated colours"]],
    ["black", flat(0, 0, 0), ["low-key lighting", "soft low contrast", "muted desaturated colours"]],
    [
      "pure red",
      flat(255, 0, 0),
      ["balanced exposure", "soft low contrast", "rich saturated colours", "red colour palette"],
    ],
    ["white", flat(255, 255, 255), ["high-key lighting", "soft low contrast", "muted desaturated colours"]],
  ])("a %s picture", (_, px, words) => expect(matchStyleWords(px)).toEqual(words));

  it("names the two heaviest hues of a split picture and sees its contrast", () => {
    const px = flat(0, 0, 0);
    for (let i = 0; i < px.length / 2; i += 4) px.set([0, 0, 255], i);
    for (let i = px.length / 2; i < px.length; i += 4) px.set([255, 140, 0], i);
    const words = matchStyleWords(px);
    expect(words.at(-1)).toMatch(/^(blue and orange|orange and blue) colour palette$/);
    expect(words[1]).toBe("soft low contrast");
  });
});

describe("styleTags", () => {
  it("keeps short tags that speak of style, in lower case, at most six", () => {
    expect(
      styleTags("a cat, Soft Light,\n neon glow, table, x".concat(", ".concat("a".repeat(31), " lighting"))),
    ).toEqual(["soft light", "neon glow"]);
    expect(styleTags("lit, litter box, moonlit scene, lite")).toEqual(["lit", "moonlit scene"]);
    expect(styleTags(Array.from({ length: 9 }, (_, i) => `warm ${i}`).join(","))).toHaveLength(6);
  });
});
