// Whether one version text is newer than another, as semantic versions rank: the release parts
// before the first "-" compared in turn (a missing part counts as 0), then a pre-release ranks
// below its own release, and pre-releases compare part by part (see `comparePreRelease`).
type Part = number | string;

function parts(text: string, separator: RegExp): Part[] {
  return text.split(separator).map((p) => (/^[0-9]+$/.test(p) ? Number(p) : p));
}

/** -1, 0 or 1 for two parts: numbers by value, anything else by its text. */
function compareParts(x: Part, y: Part): number {
  if (x === y) return 0;
  if (typeof x === "number" && typeof y === "number") return x > y ? 1 : -1;
  return String(x) > String(y) ? 1 : -1;
}

function compareRelease(a: string, b: string): number {
  const pa = parts(a, /\./);
  const pb = parts(b, /\./);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const order = compareParts(pa[i] ?? 0, pb[i] ?? 0);
    if (order !== 0) return order;
  }
  return 0;
}

/** Dot-separated parts in turn; a number ranks below a word; more parts rank above fewer. */
function comparePreRelease(a: string, b: string): number {
  const pa = parts(a, /\./);
  const pb = parts(b, /\./);
  for (let i = 0; i < Math.min(pa.length, pb.length); i++) {
    const x = pa[i]!;
    const y = pb[i]!;
    if (typeof x !== typeof y) return typeof x === "number" ? -1 : 1;
    const order = compareParts(x, y);
    if (order !== 0) return order;
  }
  return Math.sign(pa.length - pb.length);
}

/** The release and the pre-release (null for a release); build data after "+" does not rank. */
function split(version: string): [string, string | null] {
  const core = version.split("+")[0] ?? "";
  const dash = core.indexOf("-");
  return dash < 0 ? [core, null] : [core.slice(0, dash), core.slice(dash + 1)];
}

export function versionNewer(a: string, b: string): boolean {
  const [releaseA, preA] = split(a);
  const [releaseB, preB] = split(b);
  const release = compareRelease(releaseA, releaseB);
  if (release !== 0) return release > 0;
  if (preA === null || preB === null) return preA === null && preB !== null;
  return comparePreRelease(preA, preB) > 0;
}
