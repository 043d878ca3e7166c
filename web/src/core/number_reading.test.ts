import { describe, expect, it } from "vitest";
import { localeMarks, numberLocale, numberShown, readNumber, type NumberRule } from "./number_reading";

const NNBSP = "\u202f";
const SEED: NumberRule = { min: 0, max: 4294967295, whole: true };
const AMOUNT: NumberRule = { min: 0.1, max: 100 };
const read = (text: string, rule: NumberRule, locale: string) => {
  const r = readNumber(text, rule, locale);
  return "value" in r ? r.value : r.problem;
};

describe("reading a typed number", () => {
  it("reads a language tag Intl does not know, as a bare C locale gives, as en-US", () => {
    expect([numberLocale("C"), numberLocale(""), numberLocale("de-DE"), numberLocale("fr")]).toEqual([
      "en-US",
      "en-US",
      "de-DE",
      "fr",
    ]);
  });

  it("knows the marks of the locales the studio is used in", () => {
    expect(localeMarks("de-DE")).toEqual({ decimal: ",", group: "." });
    expect(localeMarks("fr-FR")).toEqual({ decimal: ",", group: NNBSP });
    expect(localeMarks("en-US")).toEqual({ decimal: ".", group: "," });
  });

  it.each([
    // locale, rule, text, value or sentence
    ["de-DE", SEED, "12.345.678", 12345678],
    ["de-DE", SEED, "1.234", 1234],
    ["de-DE", SEED, "1,234", "“1,234” is not a whole number."],
    ["de-DE", SEED, "1.5.0", "“1.5.0” is not a number."],
    ["de-DE", SEED, "12.34.567", "“12.34.567” is not a number."],
    ["de-DE", SEED, "-1", "Use a whole number from 0 to 4294967295."],
    ["de-DE", SEED, "1e3", "“1e3” is not a number."],
    ["de-DE", SEED, "", "Type a number."],
    ["de-DE", AMOUNT, "2,5", 2.5],
    ["de-DE", AMOUNT, "2.5", 2.5],
    ["de-DE", AMOUNT, "1.234", "“1.234” could be 1234 or 1,234."],
    ["de-DE", AMOUNT, "1.234,5", "Use a number from 0,1 to 100."],
    ["de-DE", AMOUNT, "0", "Use a number from 0,1 to 100."],
    ["de-DE", AMOUNT, "1.5.0", "“1.5.0” is not a number."],
    ["de-DE", AMOUNT, "1,2,3", "“1,2,3” is not a number."],
    ["fr-FR", SEED, `1${NNBSP}234`, 1234],
    ["fr-FR", SEED, "1\u00a0234 567", 1234567],
    ["fr-FR", SEED, "1 23", "“1 23” is not a number."],
    ["fr-FR", SEED, "1.234", "“1.234” is not a whole number."],
    ["fr-FR", AMOUNT, "2,5", 2.5],
    ["fr-FR", AMOUNT, "2.5", 2.5],
    ["fr-FR", AMOUNT, "2.5.1", "“2.5.1” is not a number."],
    ["fr-FR", AMOUNT, "2,5.1", "“2,5.1” is not a number."],
    ["fr-FR", { min: -3, max: 3 }, "−1,5", -1.5],
    ["en-US", SEED, "12,345", 12345],
    ["en-US", AMOUNT, "1,234", "“1,234” could be 1234 or 1.234."],
    ["en-US", AMOUNT, "1,5", 1.5],
    ["en-US", { min: 0 }, "٣.٥", 3.5],
    ["ar-EG", { min: 0 }, "١٬٢٣٤٫٥", 1234.5],
    ["en-US", { optional: true }, "  ", null],
  ])("%s %j reads %j as %j", (locale, rule, text, expected) => {
    expect(read(text, rule, locale)).toBe(expected);
  });

  it("writes a value back in the form it reads", () => {
    for (const locale of ["de-DE", "fr-FR", "en-US", "ar-EG"]) {
      for (const value of [0.125, 1234.5, -3, 1.234]) {
        expect(read(numberShown(value, locale), {}, locale)).toBe(value);
      }
    }
  });
});
