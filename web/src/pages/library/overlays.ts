// The full-window overlays that open above the lightbox (fill panel, 3D viewer). While one is open,
// Escape and clicks belong to it, not to the lightbox beneath: Escape closes the topmost one.
interface Overlay {
  close(): void;
}

const open: Overlay[] = [];

function closeTopmost(e: KeyboardEvent): void {
  if (e.key !== "Escape" || open.length === 0) return;
  // Taken before the lightbox's own Escape, which would otherwise close it beneath the overlay.
  e.preventDefault();
  e.stopPropagation();
  open.at(-1)!.close();
}

export function overlayOpened(owner: Overlay): void {
  if (open.length === 0) document.addEventListener("keydown", closeTopmost, true);
  open.push(owner);
}

export function overlayClosed(owner: Overlay): void {
  const at = open.indexOf(owner);
  if (at >= 0) open.splice(at, 1);
  if (open.length === 0) document.removeEventListener("keydown", closeTopmost, true);
}

export function overlayAbove(): boolean {
  return open.length > 0;
}
