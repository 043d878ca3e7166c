// Checks the media of a project being opened or restored: the program lets the page load a file only
// once it has been probed in this run, and a file that has gone or is no media is reported now
// rather than failing later. Each file is probed once, however many assets name it, and a few at a
// time, since the program runs the probes side by side.
import { isolated } from "../../core/isolated_name";
import { errorText } from "../../core/error_text";
import { failureKind } from "../../host/bridge";
import type { EditorAsset, EditorProject } from "../../editor/project";
import { readProbe } from "./media_probe";
import { lastPathPart, shownName } from "../../core/path_name";

/** Asks the program about a media file; rejects when the file cannot be read. */
export type MediaProbe = (path: string) => Promise<unknown>;

/** Reads a LUT file through the program; rejects when it cannot be read. */
export type LutRead = (path: string) => Promise<unknown>;

const PROBES_AT_ONCE = 8;
/** Why the file cannot serve, as a sentence naming the asset; null when it can. */
async function problemWith(asset: EditorAsset, probe: MediaProbe): Promise<string | null> {
  try {
    readProbe(asset.path, await probe(asset.path));
    return null;
  } catch (e) {
    return failureKind(e) === "not_found"
      ? `Missing media: ${isolated(asset.name)}`
      : `${isolated(asset.name)} is not media: ${errorText(e)}`;
  }
}

/**
 * Probes every file the assets name; answers one sentence per file that cannot serve, in the
 * assets' order. `checked` hears how many files of how many have answered.
 */
export async function checkMedia(
  assets: readonly EditorAsset[],
  probe: MediaProbe,
  checked: (done: number, total: number) => void = () => undefined,
): Promise<string[]> {
  const byPath = new Map<string, EditorAsset>();
  for (const asset of assets) if (!byPath.has(asset.path)) byPath.set(asset.path, asset);
  const files = [...byPath.values()];
  const problems = new Map<string, string | null>();
  let next = 0;
  const worker = async () => {
    while (next < files.length) {
      const asset = files[next++]!;
      problems.set(asset.path, await problemWith(asset, probe));
      checked(problems.size, files.length);
    }
  };
  checked(0, files.length);
  await Promise.all(Array.from({ length: Math.min(PROBES_AT_ONCE, files.length) }, worker));
  return files.flatMap((asset) => problems.get(asset.path) ?? []);
}

/** One sentence per LUT the clips' grades name that cannot be read, so the export does not meet it first. */
export async function checkLuts(project: EditorProject, read: LutRead): Promise<string[]> {
  const luts = new Set(project.tracks.flatMap((t) => t.clips.map((c) => c.grade.lut).filter((l) => l !== "")));
  const problems = await Promise.all(
    [...luts].map((lut) =>
      read(lut).then(
        () => null,
        (e: unknown) => `The LUT ${shownName(lastPathPart(lut))} cannot be read: ${errorText(e)}`,
      ),
    ),
  );
  return problems.filter((p): p is string => p !== null);
}
