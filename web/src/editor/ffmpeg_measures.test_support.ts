// The loudness of a stretch of a file's sound, as ffmpeg measures it.
import { runProgram } from "../host/run_program.test_support";

export async function meanVolume(path: string, from: number, to: number): Promise<number> {
  const result = await runProgram("ffmpeg", [
    "-v",
    "info",
    "-i",
    path,
    "-vn",
    "-af",
    `atrim=${from}:${to},volumedetect`,
    "-f",
    "null",
    "-",
  ]);
  const found = /mean_volume: (-?[\d.]+) dB/.exec(result.stderr);
  if (!found) throw new Error(`no volume measured from ${from} to ${to}`);
  return Number(found[1]);
}
