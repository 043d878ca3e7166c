// The shot-terms vocabulary and the prompt edits its chips make; terms are whole comma parts.

export const SHOT_GROUPS: readonly { caption: string; terms: readonly string[] }[] = [
  {
    caption: "Shot size",
    terms: [
      "extreme wide shot",
      "wide shot",
      "medium shot",
      "medium close-up",
      "close-up",
      "extreme close-up",
      "over-the-shoulder",
    ],
  },
  {
    caption: "Camera move",
    terms: [
      "slow dolly in",
      "slow dolly out",
      "smooth tracking shot",
      "handheld follow",
      "crane up",
      "orbit around subject",
      "whip pan",
      "static locked-off shot",
    ],
  },
  {
    caption: "Lens",
    terms: [
      "14mm ultra wide",
      "24mm wide",
      "35mm",
      "50mm",
      "85mm portrait",
      "135mm telephoto",
      "anamorphic lens flare",
      "shallow depth of field",
      "deep focus",
    ],
  },
  {
    caption: "Light",
    terms: [
      "golden hour",
      "blue hour",
      "high-key lighting",
      "low-key chiaroscuro",
      "hard rim light",
      "soft diffused light",
      "practical neon light",
      "volumetric god rays",
      "moonlit",
    ],
  },
  {
    caption: "Look",
    terms: [
      "shot on 35mm film",
      "Kodak Vision3 500T",
      "teal and orange grade",
      "desaturated bleach bypass",
      "warm filmic grade",
      "fine film grain",
      "subtle halation",
      "high dynamic range",
    ],
  },
  {
    caption: "Mood",
    terms: [
      "cinematic",
      "hyper realistic",
      "epic scale",
      "intimate and quiet",
      "tense and moody",
      "dreamlike",
      "documentary realism",
    ],
  },
  {
    caption: "Motion speed",
    terms: [
      "slow motion",
      "real-time pace",
      "gentle subtle motion",
      "fast energetic motion",
      "time-lapse",
      "frozen moment",
    ],
  },
  {
    caption: "Time of day",
    terms: ["dawn", "morning", "harsh midday sun", "late afternoon", "dusk", "night", "overcast day"],
  },
];

const parts = (text: string) => text.split(",").map((p) => p.trim());
const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function promptHasTerm(text: string, term: string): boolean {
  return parts(text).some((p) => same(p, term));
}

export function removeTerm(text: string, term: string): string {
  return parts(text)
    .filter((p) => p !== "" && !same(p, term))
    .join(", ");
}

export function appendTerm(text: string, term: string): string {
  const kept = text.replace(/[\s,]+$/, "");
  return kept === "" ? term : `${kept}, ${term}`;
}

export function toggledPrompt(text: string, term: string): string {
  return promptHasTerm(text, term) ? removeTerm(text, term) : appendTerm(text, term);
}

/** Clears every term of the vocabulary from the prompt. */
export function withoutShotTerms(text: string): string {
  let out = text;
  for (const group of SHOT_GROUPS)
    for (const term of group.terms) if (promptHasTerm(out, term)) out = removeTerm(out, term);
  return out;
}

/** One term of each group, drawn by `random` (0 ≤ x < 1), in place of the group's terms already there. */
export function randomCinematic(text: string, random: () => number = Math.random): string {
  let out = text;
  for (const group of SHOT_GROUPS) {
    for (const term of group.terms) if (promptHasTerm(out, term)) out = removeTerm(out, term);
    out = appendTerm(out, group.terms[Math.floor(random() * group.terms.length)]!);
  }
  return out;
}
