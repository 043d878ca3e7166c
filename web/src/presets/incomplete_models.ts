// Model files that the last scan found not fully downloaded, and which of them a preset loads.

export interface ModelScanEntry {
  name: string;
  rel: string;
  size: number;
  expected: number;
}

/** Written by the model scan; empty before the first scan and after a failed one. */
export const incompleteModels: ModelScanEntry[] = [];

export function incompleteModelsOf(
  preset: { raw: unknown },
  entries: readonly ModelScanEntry[] = incompleteModels,
): ModelScanEntry[] {
  if (entries.length === 0) return [];
  const text = JSON.stringify(preset.raw) ?? "";
  return entries.filter((e) => e.name !== "" && text.includes(e.name));
}
