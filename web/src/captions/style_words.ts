// Words about a picture's light, contrast, saturation and palette, and the caption tags worth keeping.
const HUES = [
  "red",
  "orange",
  "amber",
  "yellow-green",
  "green",
  "emerald",
  "teal",
  "cyan",
  "blue",
  "indigo",
  "violet",
  "magenta",
];

/** `rgba` holds 64 × 64 pixels, four bytes each; alpha is not used. */
export function matchStyleWords(rgba: ArrayLike<number>): string[] {
  const count = Math.floor(rgba.length / 4);
  let lightSum = 0;
  let squareSum = 0;
  let satSum = 0;
  const weights = new Array<number>(12).fill(0);
  for (let i = 0; i < count; i++) {
    const r = rgba[i * 4]! / 255;
    const g = rgba[i * 4 + 1]! / 255;
    const b = rgba[i * 4 + 2]! / 255;
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    const l = (max + min) / 2;
    const c = max - min;
    const s = c === 0 ? 0 : c / (1 - Math.abs(2 * l - 1));
    lightSum += l;
    squareSum += l * l;
    satSum += s;
    if (c > 0.08) {
      const h = max === r ? (g - b) / c : max === g ? (b - r) / c + 2 : (r - g) / c + 4;
      const degrees = (((h * 60 + 360) % 360) + 360) % 360;
      weights[Math.floor(degrees / 30)]! += s * c;
    }
  }
  const n = count || 1;
  const light = lightSum / n;
  const sat = satSum / n;
  const contrast = Math.sqrt(Math.max(0, squareSum / n - light * light));
  const palette = weights
    .map((w, i) => ({ w, i }))
    .filter((x) => x.w > 0.5)
    .sort((a, b) => b.w - a.w)
    .slice(0, 2)
    .map((x) => HUES[x.i]!);
  const words = [
    light < 0.3 ? "low-key lighting" : light > 0.62 ? "high-key lighting" : "balanced exposure",
    contrast > 0.24 ? "high contrast" : contrast < 0.13 ? "soft low contrast" : "natural contrast",
    sat < 0.18 ? "muted desaturated colours" : sat > 0.45 ? "rich saturated colours" : "natural colour",
  ];
  if (palette.length > 0) words.push(`${palette.join(" and ")} colour palette`);
  return words;
}

const STYLE_WORD =
  /light|lit\b|shadow|dark|bright|neon|sunset|sunrise|golden|night|moody|cinematic|film|grain|bokeh|depth of field|blur|colou?r|tone|warm|cool|cold|monochrome|black and white|sepia|vintage|retro|hdr|contrast|fog|mist|haze|smoke|silhouette|backlit|rim|dramatic|soft|pastel|saturated|muted|teal|orange|amber|glow|reflection|rain|atmospher|noir|gritty|dreamy|ethereal|minimal/i;

/** The first six short caption tags that speak of style, in lower case. */
export function styleTags(caption: string): string[] {
  return caption
    .split(/[,\n\r]/)
    .map((t) => t.trim().toLowerCase())
    .filter((t) => t !== "" && t.length < 40 && STYLE_WORD.test(t))
    .slice(0, 6);
}
