// What the ComfyUI engine answers about itself: start-up reads it to know the engine is up, Settings shows it.
export interface SystemStats {
  version: unknown;
  device: unknown;
  vram: unknown;
}
