// What one "setup-progress" event shows: the bar's fill and the message line.
import { formatSize } from "./setup_models";

export interface SetupProgress {
  stage: string;
  name: string;
  done: number;
  total: number;
}

/** The bar's fill in per cent. */
export function progressPercent(p: SetupProgress): number {
  if (p.total !== 0) return Math.min(100, (p.done / p.total) * 100);
  return p.stage === "done" ? 100 : 0;
}

export function progressText(p: SetupProgress): string {
  switch (p.stage) {
    case "download":
      return `Downloading ${p.name}: ${formatSize(p.done)}${p.total !== 0 ? ` of ${formatSize(p.total)}` : ""}`;
    case "verify":
      return `Checking ${p.name}…`;
    case "unpack":
      return `Unpacking ${p.name}…`;
    default:
      return `${p.name} ready`;
  }
}
