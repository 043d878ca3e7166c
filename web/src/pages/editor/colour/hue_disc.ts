// The colour wheels' background: hue round the circle, saturation out from the centre. Made once
// per size and shared by every wheel.
const discs = new Map<number, ImageData>();

function channel(k: number, hue: number, saturation: number, value: number): number {
  const p = (k + hue / 60) % 6;
  return (value - value * saturation * Math.max(0, Math.min(p, 4 - p, 1))) * 255;
}

/** The disc's pixels, RGBA, size × size; outside the circle is transparent. */
export function hueDiscPixels(size: number): Uint8ClampedArray<ArrayBuffer> {
  const pixels = new Uint8ClampedArray(new ArrayBuffer(size * size * 4));
  const half = size / 2;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const a = (x - half + 0.5) / half;
      const b = (y - half + 0.5) / half;
      const c = Math.hypot(a, b);
      if (c > 1) continue;
      const hue = ((Math.atan2(b, a) * 180) / Math.PI + 360) % 360;
      const value = 0.55 + 0.25 * (1 - c);
      const i = (y * size + x) * 4;
      pixels[i] = channel(5, hue, c, value);
      pixels[i + 1] = channel(3, hue, c, value);
      pixels[i + 2] = channel(1, hue, c, value);
      pixels[i + 3] = 255;
    }
  }
  return pixels;
}

export function hueDisc(size: number): ImageData {
  let disc = discs.get(size);
  if (!disc) {
    disc = new ImageData(hueDiscPixels(size), size, size);
    discs.set(size, disc);
  }
  return disc;
}
