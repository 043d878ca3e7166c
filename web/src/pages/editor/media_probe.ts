// What ffprobe's answer says about a file the editor imports: its kind, frame rate and length.
import type { AssetKind, HdrTransfer } from "../../editor/project";
import { IMAGE_SECONDS, TIMELINE_HOURS } from "../../editor/project";
import { HostFailure } from "../../host/bridge";

interface ProbeStream {
  codec_type?: string;
  width?: number;
  height?: number;
  r_frame_rate?: string;
  duration?: string | number;
  color_transfer?: string;
}

interface ProbeAnswer {
  streams?: ProbeStream[];
  format?: { duration?: string | number };
}

export interface ProbedMedia {
  kind: AssetKind;
  seconds: number;
  width: number;
  height: number;
  fps: number;
  hasAudio: boolean;
  transfer?: HdrTransfer;
}

const HDR_TRANSFERS: Record<string, HdrTransfer> = { smpte2084: "pq", "arib-std-b67": "hlg" };

const IMAGE_ENDINGS = [".png", ".jpg", ".jpeg", ".webp", ".bmp"];
const AUDIO_ENDINGS = [".wav", ".mp3", ".flac", ".m4a", ".aac", ".ogg"];

function endsWithAny(path: string, endings: readonly string[]): boolean {
  const lower = path.toLowerCase();
  return endings.some((e) => lower.endsWith(e));
}

const UNREADABLE = "ffprobe could not read this file";

// A file with neither a picture nor a sound stream is no media, whatever its name says.
function mediaKind(path: string, hasVideo: boolean, hasAudio: boolean): AssetKind {
  if (!hasVideo && !hasAudio) throw new HostFailure("ffprobe found no picture or sound in this file", "unsupported");
  if (endsWithAny(path, IMAGE_ENDINGS)) return "image";
  if (endsWithAny(path, AUDIO_ENDINGS) || (hasAudio && !hasVideo)) return "audio";
  return "video";
}

function parsedAnswer(answer: unknown): ProbeAnswer | null {
  if (typeof answer !== "string") return answer as ProbeAnswer | null;
  try {
    return JSON.parse(answer) as ProbeAnswer | null;
  } catch {
    throw new HostFailure(UNREADABLE, "unsupported");
  }
}

function frameRate(text: string | undefined): number {
  const [num, den] = (text ?? "24/1").split("/").map(Number);
  if (!den || !Number.isFinite(den) || !Number.isFinite(num)) return 24;
  return (num ?? 24) / den;
}

/**
 * Reads ffprobe's JSON text; throws when it is no JSON or names no stream, when the file has neither
 * a picture nor a sound, or with "Error: no duration".
 */
export function readProbe(path: string, answer: unknown): ProbedMedia {
  const parsed = parsedAnswer(answer);
  const streams = Array.isArray(parsed?.streams) ? parsed.streams : [];
  if (streams.length === 0) throw new HostFailure(UNREADABLE, "unsupported");
  const video = streams.find((s) => s.codec_type === "video");
  const hasAudio = streams.some((s) => s.codec_type === "audio");
  const kind = mediaKind(path, video !== undefined, hasAudio);
  const stated = [parsed?.format?.duration, video?.duration].map(Number).find((d) => Number.isFinite(d) && d > 0);
  const seconds = kind === "image" ? IMAGE_SECONDS : (stated ?? 0);
  if (!(seconds > 0)) throw new HostFailure("Error: no duration", "unsupported");
  const transfer = HDR_TRANSFERS[video?.color_transfer ?? ""];
  if (seconds > TIMELINE_HOURS * 3600)
    throw new HostFailure(`it lasts longer than the ${TIMELINE_HOURS} hours a timeline may hold`, "too_large");
  return {
    kind,
    seconds,
    width: Number(video?.width) || 0,
    height: Number(video?.height) || 0,
    fps: frameRate(video?.r_frame_rate),
    hasAudio: hasAudio && kind !== "image",
    ...(kind === "video" && transfer ? { transfer } : {}),
  };
}
