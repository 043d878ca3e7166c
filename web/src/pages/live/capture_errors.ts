// What a failed or ended camera or screen capture tells the user. WebKit reports a missing device as an
// "OverconstrainedError", and screen capture fails without the desktop portal and PipeWire.
export type SourceKind = "camera" | "screen";

export const NO_CAMERA = "No camera was found. Connect a camera, then press Start again.";
export const CAMERA_REFUSED = "Camera access was refused.";
export const CAMERA_BUSY = "The camera cannot be read; another program may be using it.";
export const SCREEN_REFUSED = "Screen sharing was refused or cancelled.";
export const SCREEN_GESTURE = "Screen sharing must start from the Start press itself. Press Start again.";
export const NO_SCREEN_CAPTURE =
  "Screen capture needs the desktop portal (xdg-desktop-portal) and PipeWire, and neither answered.";

/** The capture track ended by itself: the camera was unplugged, the shared window closed. */
export const sourceGoneText = (kind: SourceKind): string =>
  kind === "camera"
    ? "The camera went away. Connect it, then press Start again."
    : "The shared window went away. Press Start to share a window again.";

const nameOf = (e: unknown): string =>
  typeof e === "object" && e !== null && typeof (e as { name?: unknown }).name === "string"
    ? (e as { name: string }).name
    : "";

export function captureErrorText(kind: SourceKind, e: unknown): string {
  const name = nameOf(e);
  if (kind === "camera") {
    if (name === "NotAllowedError" || name === "SecurityError") return CAMERA_REFUSED;
    if (name === "NotReadableError" || name === "AbortError") return CAMERA_BUSY;
    return NO_CAMERA;
  }
  if (name === "NotAllowedError") return SCREEN_REFUSED;
  if (name === "InvalidStateError") return SCREEN_GESTURE;
  return NO_SCREEN_CAPTURE;
}
