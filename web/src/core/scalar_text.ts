// Text of a value read from outside JSON: strings as they are, numbers and booleans written out, and
// anything else (missing, an object, a list) as "", so "[object Object]" never reaches a label, an id or a path.
export function scalarText(v: unknown): string {
  if (typeof v === "string") return v;
  if (typeof v === "number" || typeof v === "boolean" || typeof v === "bigint") return String(v);
  return "";
}
