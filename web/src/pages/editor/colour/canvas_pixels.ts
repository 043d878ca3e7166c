// A canvas drawn at the size it is shown times the screen's pixel ratio, so a wheel or a curve stays
// sharp on a dense or zoomed screen.

/** Sizes the canvas for a square of `size` CSS pixels; answers the ratio to draw at. */
export function fitCanvas(canvas: HTMLCanvasElement, size: number): number {
  const ratio = window.devicePixelRatio || 1;
  const pixels = Math.round(size * ratio);
  if (canvas.width !== pixels) canvas.width = pixels;
  if (canvas.height !== pixels) canvas.height = pixels;
  const shown = `${size}px`;
  if (canvas.style.width !== shown) canvas.style.width = shown;
  if (canvas.style.height !== shown) canvas.style.height = shown;
  return pixels / size;
}
