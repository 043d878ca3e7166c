// The scopes under the viewer: a luma waveform on the left half and RGB histograms on the right,
// both from a small sample of the viewer's picture.
export const SAMPLE_WIDTH = 128;
export const SAMPLE_HEIGHT = 72;
const BINS = 64;
const HISTOGRAM_COLOURS = ["#ff5a5a", "#5aff7a", "#5a9aff"] as const;

export interface ScopeMarks {
  /** Row of each sample pixel's waveform dot, column by column: dots[y * width + x]. */
  dots: Float32Array;
  /** 64 bins per channel, red, green, blue. */
  bins: [Uint32Array, Uint32Array, Uint32Array];
  peak: number;
}

export function scopeMarks(pixels: Uint8ClampedArray, height = 128): ScopeMarks {
  const count = Math.floor(pixels.length / 4);
  const dots = new Float32Array(count);
  const bins: [Uint32Array, Uint32Array, Uint32Array] = [
    new Uint32Array(BINS),
    new Uint32Array(BINS),
    new Uint32Array(BINS),
  ];
  const bottom = height - 1;
  for (let i = 0; i < count; i++) {
    const r = pixels[i * 4] ?? 0;
    const g = pixels[i * 4 + 1] ?? 0;
    const b = pixels[i * 4 + 2] ?? 0;
    dots[i] = bottom - ((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255) * bottom;
    [r, g, b].forEach((v, c) => (bins[c as 0 | 1 | 2][v >> 2]! += 1));
  }
  let peak = 1;
  for (const channel of bins) for (const n of channel) peak = Math.max(peak, n);
  return { dots, bins, peak };
}

export class Scopes {
  private readonly sample = document.createElement("canvas");
  private readonly sampleContext: CanvasRenderingContext2D | null;

  constructor(private readonly scope: HTMLCanvasElement) {
    this.sample.width = SAMPLE_WIDTH;
    this.sample.height = SAMPLE_HEIGHT;
    this.sampleContext = this.sample.getContext("2d", { willReadFrequently: true });
  }

  /** Draws the scopes from the viewer's picture as it stands. */
  draw(viewer: HTMLCanvasElement): void {
    const c = this.scope.getContext("2d");
    const s = this.sampleContext;
    if (!c || !s) return;
    const { width, height } = this.scope;
    s.drawImage(viewer, 0, 0, SAMPLE_WIDTH, SAMPLE_HEIGHT);
    const marks = scopeMarks(s.getImageData(0, 0, SAMPLE_WIDTH, SAMPLE_HEIGHT).data, height);
    c.clearRect(0, 0, width, height);
    c.fillStyle = "#000c";
    c.fillRect(0, 0, width, height);
    c.fillStyle = "rgba(120,255,140,0.35)";
    marks.dots.forEach((row, i) => c.fillRect(i % SAMPLE_WIDTH, row, 1, 1));
    const half = width / 2;
    c.globalAlpha = 0.85;
    c.lineWidth = 1;
    marks.bins.forEach((channel, k) => {
      c.strokeStyle = HISTOGRAM_COLOURS[k] ?? "#fff";
      c.beginPath();
      channel.forEach((n, j) => {
        const x = half + (j / (BINS - 1)) * half;
        const y = height - 1 - (n / marks.peak) * (height - 2);
        if (j === 0) c.moveTo(x, y);
        else c.lineTo(x, y);
      });
      c.stroke();
    });
    c.globalAlpha = 1;
  }
}
