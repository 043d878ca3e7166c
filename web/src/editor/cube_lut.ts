// Reader of 3D LUT files (".cube"), their cache for the life of the page, and the lookup the
// preview applies to pixel blocks.
import { errorText } from "../core/error_text";
import { HostFailure, invoke } from "../host/bridge";

export interface CubeLut {
  size: number;
  /** size³ output triples, red index varying fastest, then green, then blue. */
  data: Float32Array;
  min: [number, number, number];
  max: [number, number, number];
}

const NUMBER_START = /^[0-9+\-.]/;

export function parseCube(text: string): CubeLut {
  let size = 0;
  const min: [number, number, number] = [0, 0, 0];
  const max: [number, number, number] = [1, 1, 1];
  const values: number[] = [];
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#")) continue;
    const words = line.split(/\s+/);
    const first = words[0] ?? "";
    if (first === "LUT_3D_SIZE") size = Number(words[1]);
    else if (first === "LUT_1D_SIZE") throw new HostFailure("1D LUTs are not supported, use a 3D .cube", "unsupported");
    else if (first === "DOMAIN_MIN" || first === "DOMAIN_MAX") {
      const target = first === "DOMAIN_MIN" ? min : max;
      for (let c = 0; c < 3; c++) target[c] = Number(words[c + 1]);
    } else if (NUMBER_START.test(first) && words.length >= 3) {
      values.push(Number(words[0]), Number(words[1]), Number(words[2]));
    }
  }
  if (!(size >= 2 && size <= 129) || !Number.isInteger(size))
    throw new HostFailure("Not a valid 3D .cube file", "invalid_input");
  if (values.length !== size ** 3 * 3 || !values.every(Number.isFinite) || ![...min, ...max].every(Number.isFinite)) {
    throw new HostFailure("The .cube file is incomplete", "invalid_input");
  }
  return { size, data: Float32Array.from(values), min, max };
}

const cache = new Map<string, CubeLut>();
// The preview asks for a LUT on every frame: a file that could not be read or parsed is not tried
// again until the user loads it again, and one read serves every caller while it runs.
const failures = new Map<string, string>();
const reading = new Map<string, Promise<CubeLut>>();

export function cachedLut(path: string): CubeLut | undefined {
  return cache.get(path);
}

/** Why the path last failed to load, or nothing. */
export function lutFailure(path: string): string | undefined {
  return failures.get(path);
}

export function lutLoading(path: string): boolean {
  return reading.has(path);
}

/** The cached LUT, else the file read through the program and parsed; a new load clears an old failure. */
export function loadLut(path: string): Promise<CubeLut> {
  const known = cache.get(path);
  if (known) return Promise.resolve(known);
  const running = reading.get(path);
  if (running) return running;
  failures.delete(path);
  const read = (async () => {
    try {
      const lut = parseCube(await invoke("editor_read_text", { path }));
      cache.set(path, lut);
      return lut;
    } catch (e) {
      failures.set(path, errorText(e));
      throw e;
    } finally {
      reading.delete(path);
    }
  })();
  reading.set(path, read);
  return read;
}

/** The LUT for drawing: the cached one, else nothing while it loads or after it failed. */
export function previewLut(path: string): CubeLut | undefined {
  const known = cache.get(path);
  if (!known && !failures.has(path) && !reading.has(path)) loadLut(path).catch(() => undefined);
  return known;
}

/** Trilinear lookup of every pixel of an RGBA block in place; alpha is left alone. */
export function applyLut(pixels: Uint8ClampedArray | Uint8Array, lut: CubeLut): void {
  const n = lut.size;
  const last = n - 1;
  const d = lut.data;
  const scale = [0, 1, 2].map((c) => last / ((lut.max[c] ?? 1) - (lut.min[c] ?? 0) || 1));
  const index = [0, 0, 0, 0, 0, 0];
  const frac = [0, 0, 0];
  for (let i = 0; i + 3 < pixels.length; i += 4) {
    for (let c = 0; c < 3; c++) {
      const pos = Math.min(last, Math.max(0, ((pixels[i + c] ?? 0) / 255 - (lut.min[c] ?? 0)) * (scale[c] ?? 1)));
      const lo = Math.floor(pos);
      index[c] = lo;
      index[c + 3] = Math.min(last, lo + 1);
      frac[c] = pos - lo;
    }
    const [r0, g0, b0, r1, g1, b1] = index as [number, number, number, number, number, number];
    const [fr, fg, fb] = frac as [number, number, number];
    // Offsets of the eight corners, as ((b × n + g) × n + r) × 3.
    const o000 = ((b0 * n + g0) * n + r0) * 3;
    const o100 = ((b0 * n + g0) * n + r1) * 3;
    const o010 = ((b0 * n + g1) * n + r0) * 3;
    const o110 = ((b0 * n + g1) * n + r1) * 3;
    const o001 = ((b1 * n + g0) * n + r0) * 3;
    const o101 = ((b1 * n + g0) * n + r1) * 3;
    const o011 = ((b1 * n + g1) * n + r0) * 3;
    const o111 = ((b1 * n + g1) * n + r1) * 3;
    for (let c = 0; c < 3; c++) {
      const at = (o: number) => d[o + c] ?? 0;
      const x00 = at(o000) + (at(o100) - at(o000)) * fr;
      const x10 = at(o010) + (at(o110) - at(o010)) * fr;
      const x01 = at(o001) + (at(o101) - at(o001)) * fr;
      const x11 = at(o011) + (at(o111) - at(o011)) * fr;
      const y0 = x00 + (x10 - x00) * fg;
      const y1 = x01 + (x11 - x01) * fg;
      pixels[i + c] = Math.min(255, Math.max(0, Math.round((y0 + (y1 - y0) * fb) * 255)));
    }
  }
}
