// Whether a chosen or dropped file is a clip: its type, or its name where the type is missing.
const VIDEO_NAME = /\.(mp4|mov|webm|mkv|avi)$/i;

export function isVideoFile(file: { type: string; name: string }): boolean {
  return file.type.startsWith("video/") || VIDEO_NAME.test(file.name);
}
