// What the ComfyUI engine is doing while it starts, read from the last line of its log.
const PHASES: [RegExp, string][] = [
  [/prestartup/i, "Preparing node packs"],
  [/import times|imported|loading/i, "Loading nodes"],
  [/model|checkpoint|vae/i, "Warming models"],
  [/starting server|to see the gui/i, "Opening engine port"],
];

export function enginePhaseHint(logTail: string): string {
  const line =
    logTail
      .split(/\r?\n/)
      .map((l) => l.trim())
      .filter((l) => l !== "")
      .at(-1) ?? "";
  return PHASES.find(([pattern]) => pattern.test(line))?.[1] ?? line.slice(0, 90);
}
