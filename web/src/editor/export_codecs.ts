// The Editor's codec choices, from the program's one table of export codecs (`export_encoders`): its
// MP4 codecs on the encoder each runs here, and H.264 on the CPU, which a failed NVIDIA encoder falls back to.
import type { ExportCodecRow } from "../host/command_answers";

/** The choice that asks for H.264 on the CPU encoder. */
export const CPU_H264 = "x264";

/** What an export asks the program for: a codec of its table, on its NVIDIA encoder (named) or the CPU. */
export interface EditorEncoder {
  codec: string;
  nvenc: string;
  cpu: boolean;
}

export const CPU_FALLBACK: EditorEncoder = { codec: "h264", nvenc: "", cpu: true };

/** The choices the Editor offers, labelled by the encoder each runs here. */
export function editorCodecChoices(rows: readonly ExportCodecRow[]): { value: string; label: string }[] {
  const mp4 = rows.filter((r) => r.container === "mp4");
  return [
    ...mp4.map((r) => ({ value: r.codec, label: `${r.label} · ${r.encoder === r.nvenc ? "NVENC" : "CPU"}` })),
    { value: CPU_H264, label: "H.264 · CPU" },
  ];
}

/** The encoder a choice asks for; a codec the table did not list is asked for as it is. */
export function editorEncoder(value: string, rows: readonly ExportCodecRow[]): EditorEncoder {
  if (value === CPU_H264) return CPU_FALLBACK;
  return { codec: value, nvenc: rows.find((r) => r.codec === value)?.nvenc ?? "", cpu: false };
}
