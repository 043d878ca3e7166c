// Whether a picked or dropped file is a clip.
const VIDEO_NAME = /\.(mp4|mov|webm|mkv|avi)$/i;

export function isVideoFile(file: { type: string; name: string }): boolean {
  return file.type.startsWith("video/") || VIDEO_NAME.test(file.name);
}
