// A name the user did not type here, set into a sentence. One that holds right-to-left letters or
// bidirectional controls is wrapped in isolate marks (first strong isolate ... pop directional
// isolate), so it neither reorders the sentence around it nor carries an override past its end:
// "Holiday\u202Egpj.exe" stays a name, and the words after it read as written.
const BIDI =
  /[\u0590-\u08FF\u200E\u200F\u202A-\u202E\u2066-\u2069\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

export const isolated = (name: string): string => (BIDI.test(name) ? `\u2068${name}\u2069` : name);
