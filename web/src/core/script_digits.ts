// Decimal digits of every script, as the 0-9 that numbers and searches are read in.

const DIGIT = /\p{Nd}/u;
const DIGITS = /\p{Nd}/gu;
const zeroOf = new Map<number, number>();

/** A decimal digit's value: Unicode puts each script's 0-9 in one run, runs side by side in whole tens. */
function digitValue(digit: string): string {
  const code = digit.codePointAt(0) ?? 0;
  if (code <= 0x39) return digit;
  let zero = zeroOf.get(code);
  if (zero === undefined) {
    zero = code;
    while (DIGIT.test(String.fromCodePoint(zero - 1))) zero--;
    zeroOf.set(code, zero);
  }
  return String((code - zero) % 10);
}

/** Decimal digits of any script written as 0-9; everything else as it is. */
export function asciiDigits(text: string): string {
  return text.replace(DIGITS, digitValue);
}
