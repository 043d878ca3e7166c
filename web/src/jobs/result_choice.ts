// Which of a job's outputs is its result: the last saved file that is not a raw, preview or temp pass.
import type { OutputItem } from "../host/bridge";

const SIDE_PASS = /(^|[_/-])(raw|preview|temp)([_-]|$)/i;

export function chooseResult(outputs: readonly OutputItem[]): OutputItem | undefined {
  const saved = outputs.filter((o) => o.type === "output");
  if (saved.length === 0) return outputs.at(-1);
  const kept = saved.filter((o) => !SIDE_PASS.test(`${o.subfolder}/${o.filename}`));
  return (kept.length > 0 ? kept : saved).at(-1);
}

/** The file's full path: output root, subfolder and name joined with "/", empty parts left out. */
export function outputPath(root: string, item: OutputItem): string {
  return [root, item.subfolder, item.filename].filter((p) => p !== "").join("/");
}
