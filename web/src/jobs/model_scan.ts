// Model files that are not fully downloaded, from the last scan of the models folder.
import { logLine } from "../core/app_log";
import { invoke } from "../host/bridge";

export interface ModelScanEntry {
  name: string;
  rel: string;
  size: number;
  expected: number;
}

let incomplete: ModelScanEntry[] = [];
const scanWatchers: (() => void)[] = [];

/** Called after every scan, whatever it found. */
export function watchModelScans(watcher: () => void): void {
  scanWatchers.push(watcher);
}

export function incompleteModels(): readonly ModelScanEntry[] {
  return incomplete;
}

export function setIncompleteModels(list: ModelScanEntry[]): void {
  incomplete = list;
}

const isEntry = (v: unknown): v is ModelScanEntry =>
  typeof v === "object" &&
  v !== null &&
  typeof (v as ModelScanEntry).name === "string" &&
  typeof (v as ModelScanEntry).rel === "string";

/** The incomplete files whose name the preset's saved workflow mentions. */
export function incompleteModelsOf(preset: { raw: unknown }): ModelScanEntry[] {
  if (incomplete.length === 0) return [];
  const text = JSON.stringify(preset.raw) ?? "";
  return incomplete.filter((e) => e.name !== "" && text.includes(e.name));
}

/** A failed scan counts every file as complete. */
export async function scanModelFiles(): Promise<void> {
  try {
    const answer = await invoke("scan_models");
    incomplete = Array.isArray(answer)
      ? answer.filter(isEntry).map((e) => ({ ...e, size: Number(e.size) || 0, expected: Number(e.expected) || 0 }))
      : [];
  } catch {
    incomplete = [];
  }
  for (const watcher of scanWatchers) watcher();
  logLine(`model scan: ${incomplete.length} incomplete ${incomplete.map((e) => e.name).join(", ")}`);
}

export const gigabytes = (bytes: number) => (bytes / 1024 ** 3).toFixed(1);
