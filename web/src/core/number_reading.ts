// A number as a person types it in the interface's locale: that locale's decimal mark, or a point or a
// comma where it cannot be a group mark, and the locale's own grouping only where it groups thousands.
// Whatever could be read two ways, or not at all, is refused in words, never guessed at.
import { asciiDigits } from "./script_digits";

export interface NumberMarks {
  decimal: string;
  group: string;
}

/** What a field accepts. An optional field reads an empty text as no value. */
export interface NumberRule {
  min?: number;
  max?: number;
  whole?: boolean;
  optional?: boolean;
}

export type NumberReading = { value: number | null } | { problem: string };

const SPACES = new Set([" ", "\u00a0", "\u202f", "\u2009"]);
const MINUS = new Set(["-", "\u2212"]);

/** The locale numbers are read in: the page's language, or en-US for a tag Intl does not know ("C"). */
export function numberLocale(tag: string): string {
  try {
    return Intl.getCanonicalLocales(tag)[0] ?? "en-US";
  } catch {
    return "en-US";
  }
}

export function localeMarks(locale: string): NumberMarks {
  const parts = new Intl.NumberFormat(locale, { useGrouping: true }).formatToParts(12345.5);
  return {
    decimal: parts.find((p) => p.type === "decimal")?.value ?? ".",
    group: parts.find((p) => p.type === "group")?.value ?? ",",
  };
}

/** A value written the way the locale writes it, without grouping, so reading it back gives it again. */
export function numberShown(value: number, locale: string): string {
  return new Intl.NumberFormat(locale, {
    useGrouping: false,
    maximumFractionDigits: 10,
    numberingSystem: "latn",
  }).format(value);
}

function rangeText(rule: NumberRule, locale: string): string {
  const kind = rule.whole ? "a whole number" : "a number";
  const min = rule.min === undefined ? "" : numberShown(rule.min, locale);
  const max = rule.max === undefined ? "" : numberShown(rule.max, locale);
  if (min && max) return `Use ${kind} from ${min} to ${max}.`;
  if (min) return `Use ${kind} of at least ${min}.`;
  return `Use ${kind} of at most ${max}.`;
}

const isGroupMark = (c: string, marks: NumberMarks) => c === marks.group || (SPACES.has(c) && SPACES.has(marks.group));

/** Digits grouped in thousands: "12.345.678", never "1.5.0" nor "0.123". */
function groupedThousands(digits: string, mark: (c: string) => boolean): string | null {
  if (![...digits].some(mark)) return digits;
  const groups = digits
    .split("")
    .reduce<string[]>((all, c) => (mark(c) ? [...all, ""] : [...all.slice(0, -1), all.at(-1) + c]), [""]);
  const [first, ...rest] = groups;
  if (!first || first.length > 3 || (first.startsWith("0") && rest.length > 0)) return null;
  return rest.every((g) => /^\d{3}$/.test(g)) ? groups.join("") : null;
}

/** The plain decimal text ("-1234.5") of a typed number, or why it has none. */
function plainDigits(text: string, marks: NumberMarks, whole: boolean): string | { problem: string } {
  const unread = { problem: `“${text}” is not a number.` };
  // Right-to-left locales write their minus after a direction mark, which carries no meaning here.
  let body = asciiDigits(text.trim()).replace(/[\u200e\u200f\u061c]/g, "");
  const negative = MINUS.has(body[0] ?? "");
  if (negative || body.startsWith("+")) body = body.slice(1);
  const decimalMarks = new Set([marks.decimal, ...[".", ","].filter((c) => c !== marks.group)]);
  const marksIn = [...body].filter((c) => !/\d/.test(c));
  if (!/\d/.test(body) || marksIn.some((c) => !decimalMarks.has(c) && !isGroupMark(c, marks))) return unread;
  const decimals = marksIn.filter((c) => decimalMarks.has(c));
  if (decimals.length > 1) return unread;
  const sign = negative ? "-" : "";
  const group = (c: string) => isGroupMark(c, marks);
  if (decimals.length === 1) {
    const at = [...body].findIndex((c) => decimalMarks.has(c));
    const [whole, fraction] = [body.slice(0, at), body.slice(at + 1)];
    if (![...fraction].every((c) => /\d/.test(c))) return unread;
    const grouped = whole === "" ? "" : groupedThousands(whole, group);
    return grouped === null ? unread : `${sign}${grouped}.${fraction}`;
  }
  const grouped = groupedThousands(body, group);
  const lone = marksIn.length === 1 && (marks.group === "." || marks.group === ",");
  if (grouped === null) {
    // One point or comma that groups nothing is a decimal mark typed the other way: "1.5" under de_DE.
    return lone ? `${sign}${body.replace(marks.group, ".")}` : unread;
  }
  if (lone && !whole) {
    const asDecimal = body.replace(marks.group, marks.decimal);
    return { problem: `“${text}” could be ${grouped} or ${asDecimal}.` };
  }
  return sign + grouped;
}

/** The number a field's text holds under the rule, or the sentence that says why it holds none. */
export function readNumber(text: string, rule: NumberRule, locale: string): NumberReading {
  if (text.trim() === "") return rule.optional ? { value: null } : { problem: "Type a number." };
  const plain = plainDigits(text, localeMarks(locale), rule.whole === true);
  if (typeof plain !== "string") return plain;
  const value = Number(plain);
  if (!Number.isFinite(value)) return { problem: `“${text}” is not a number.` };
  if (rule.whole && !Number.isInteger(value)) return { problem: `“${text}” is not a whole number.` };
  const below = rule.min !== undefined && value < rule.min;
  const above = rule.max !== undefined && value > rule.max;
  return below || above ? { problem: rangeText(rule, locale) } : { value: Object.is(value, -0) ? 0 : value };
}
