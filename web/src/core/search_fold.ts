// Text as a search compares it: one composition, no letter case, the Turkish dotted and dotless i as
// the plain one, and every script's decimal digits as 0-9, so "istanbul" finds "İstanbul" and
// "2024" finds "٢٠٢٤" whichever keyboard wrote them.
import { asciiDigits } from "./script_digits";

/** The form two texts are compared in by every search of the studio. */
export function searchFolded(text: string): string {
  // "İ" lowers to "i" and a combining dot, which would then not match a typed "i".
  const lower = text.normalize("NFC").replaceAll("İ", "i").toLowerCase();
  return asciiDigits(lower.replaceAll("ı", "i").replaceAll("i\u0307", "i"));
}
