// Whether one version text is newer than another: parts split at "." and "-", all-digit parts
// compared as numbers, anything else as text; a missing part counts as the number 0.

type Part = number | string;

function parts(version: string): Part[] {
  return version.split(/[.-]/).map((p) => (/^[0-9]+$/.test(p) ? Number(p) : p));
}

export function versionNewer(a: string, b: string): boolean {
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x === y) continue;
    if (typeof x === "number" && typeof y === "number") return x > y;
    return String(x) > String(y);
  }
  return false;
}
