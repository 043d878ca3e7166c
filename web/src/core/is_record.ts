// A plain object read from JSON (an engine's answer, a stored file): not null, not an array.
export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}
