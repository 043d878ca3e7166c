// The mask painter's sizes: the picture shown at most 1100 × 620, pointer positions in canvas pixels.

export const MAX_PAINT_W = 1100;
export const MAX_PAINT_H = 620;

export function paintCanvasSize(width: number, height: number): [number, number] {
  const scale = Math.min(1, MAX_PAINT_W / width, MAX_PAINT_H / height);
  return [Math.round(width * scale), Math.round(height * scale)];
}

/** From a pointer's offset within the displayed canvas to the canvas's own pixels. */
export function canvasPoint(
  offsetX: number,
  offsetY: number,
  shown: { width: number; height: number },
  canvas: { width: number; height: number },
): [number, number] {
  const sx = shown.width > 0 ? canvas.width / shown.width : 1;
  const sy = shown.height > 0 ? canvas.height / shown.height : 1;
  return [offsetX * sx, offsetY * sy];
}
