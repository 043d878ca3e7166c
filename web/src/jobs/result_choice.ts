// Which of a job's outputs is its result: the last saved file that is not a raw, preview or temp pass.
import type { OutputItem } from "../host/bridge";

const SIDE_PASS = /(^|[_/-])(raw|preview|temp)([_-]|$)/i;

/**
 * Only a live frame may be a temporary file: the engine empties its temp folder at every start, so a
 * render whose only outputs are temporary has nothing to keep and has no result.
 */
export function chooseResult(outputs: readonly OutputItem[], live: boolean): OutputItem | undefined {
  const saved = outputs.filter((o) => o.type === "output");
  if (saved.length === 0) return live ? outputs.at(-1) : undefined;
  const kept = saved.filter((o) => !SIDE_PASS.test(`${o.subfolder}/${o.filename}`));
  return (kept.length > 0 ? kept : saved).at(-1);
}

/** The file's full path: output root, subfolder and name joined with "/", empty parts left out. */
export function outputPath(root: string, item: OutputItem): string {
  return [root, item.subfolder, item.filename].filter((p) => p !== "").join("/");
}
