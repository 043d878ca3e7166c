// The full-window overlays that open above the lightbox (fill panel, 3D viewer). While one is open,
// Escape and clicks belong to it, not to the lightbox beneath.
const open = new Set<object>();

export function overlayOpened(owner: object): void {
  open.add(owner);
}

export function overlayClosed(owner: object): void {
  open.delete(owner);
}

export function overlayAbove(): boolean {
  return open.size > 0;
}
