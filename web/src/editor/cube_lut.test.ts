import { afterEach, describe, expect, it } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { applyLut, cachedLut, loadLut, lutFailure, parseCube, previewLut } from "./cube_lut";

// A 2-point LUT: f maps (r, g, b) indices 0 or 1 to the output triple.
function cube(f: (r: number, g: number, b: number) => number[], head = "LUT_3D_SIZE 2", eol = "\n"): string {
  const lines = ["# made in a test", 'TITLE "t"', head];
  for (let b = 0; b < 2; b++) for (let g = 0; g < 2; g++) for (let r = 0; r < 2; r++) lines.push(f(r, g, b).join(" "));
  return lines.join(eol) + eol;
}

const identity = cube((r, g, b) => [r, g, b]);
const invert = cube((r, g, b) => [1 - r, 1 - g, 1 - b]);

describe("parseCube", () => {
  it("reads size, domain and entries, red varying fastest, with CR LF line ends", () => {
    const lut = parseCube(
      cube((r, g, b) => [r, g * 0.5, b], "LUT_3D_SIZE 2\r\nDOMAIN_MIN 0 0 0\r\nDOMAIN_MAX 2 2 2", "\r\n"),
    );
    expect(lut.size).toBe(2);
    expect(lut.max).toEqual([2, 2, 2]);
    expect([...lut.data.slice(0, 6)]).toEqual([0, 0, 0, 1, 0, 0]);
    expect(lut.data.length).toBe(24);
  });

  it.each([
    ["seven triples", cube((r, g, b) => [r, g, b]).replace(/\n1 1 1\n$/, "\n"), "The .cube file is incomplete"],
    ["a value that is not a number", identity.replace("1 1 1", "1 x 1"), "The .cube file is incomplete"],
    ["size 130", identity.replace("LUT_3D_SIZE 2", "LUT_3D_SIZE 130"), "Not a valid 3D .cube file"],
    ["size 1", identity.replace("LUT_3D_SIZE 2", "LUT_3D_SIZE 1"), "Not a valid 3D .cube file"],
    ["no size", identity.replace("LUT_3D_SIZE 2", ""), "Not a valid 3D .cube file"],
    ["a 1D LUT", identity.replace("LUT_3D_SIZE 2", "LUT_1D_SIZE 2"), "1D LUTs are not supported, use a 3D .cube"],
  ])("refuses %s", (_name, text, message) => {
    expect(() => parseCube(text)).toThrow(message);
  });
});

describe("applyLut", () => {
  it("keeps pixels through the identity, inverts through an inverting LUT and leaves alpha alone", () => {
    const pixels = new Uint8ClampedArray([0, 128, 255, 77, 10, 20, 30, 255]);
    applyLut(pixels, parseCube(identity));
    expect([...pixels]).toEqual([0, 128, 255, 77, 10, 20, 30, 255]);
    applyLut(pixels, parseCube(invert));
    expect([...pixels]).toEqual([255, 127, 0, 77, 245, 235, 225, 255]);
  });

  it("interpolates between entries and scales by the input domain", () => {
    // Output red is the product r·g·b of the corner indices: trilinear gives x·y·z.
    const product = parseCube(cube((r, g, b) => [r * g * b, 0, 0]));
    const pixels = new Uint8Array([255, 128, 64, 0]);
    applyLut(pixels, product);
    expect(pixels[0]).toBe(Math.round((128 / 255) * (64 / 255) * 255));
    const wide = parseCube(cube((r, g, b) => [r, g, b], "LUT_3D_SIZE 2\nDOMAIN_MAX 2 2 2"));
    const grey = new Uint8Array([200, 200, 200, 0]);
    applyLut(grey, wide);
    expect(grey[0]).toBe(100);
  });
});

describe("loadLut", () => {
  afterEach(() => setHostTransport(null));

  it("reads through the program once, caches only what loaded, and reads a failed path again on a new load", async () => {
    let answer = "broken";
    const host = new FakeHost().on("editor_read_text", () => answer);
    setHostTransport(host);
    await expect(loadLut("/luts/a.cube")).rejects.toThrow("Not a valid 3D .cube file");
    expect(cachedLut("/luts/a.cube")).toBeUndefined();
    expect(lutFailure("/luts/a.cube")).toBe("Not a valid 3D .cube file");
    answer = identity;
    const lut = await loadLut("/luts/a.cube");
    expect(lutFailure("/luts/a.cube")).toBeUndefined();
    expect(await loadLut("/luts/a.cube")).toBe(lut);
    expect(cachedLut("/luts/a.cube")).toBe(lut);
    expect(host.calls).toHaveLength(2);
  });

  it("shares a read in flight and leaves a failed path alone while drawing", async () => {
    let release: (text: string) => void = () => undefined;
    const host = new FakeHost().on("editor_read_text", () => new Promise<string>((r) => (release = r)));
    setHostTransport(host);
    expect(previewLut("/luts/b.cube")).toBeUndefined();
    expect(previewLut("/luts/b.cube")).toBeUndefined();
    const loading = loadLut("/luts/b.cube");
    await Promise.resolve();
    release("LUT_1D_SIZE 2");
    await expect(loading).rejects.toThrow("1D LUTs are not supported");
    for (let frame = 0; frame < 5; frame++) expect(previewLut("/luts/b.cube")).toBeUndefined();
    expect(host.calls).toHaveLength(1);
  });
});
