import { describe, expect, it } from "vitest";
import { pictureRefusal } from "./picture_file";
import { headerSize } from "./picture_size";

const bytes = (...parts: (string | number[])[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p)));
const be32 = (n: number) => [n >>> 24, (n >> 16) & 255, (n >> 8) & 255, n & 255];
const le16 = (n: number) => [n & 255, n >> 8];
const le32 = (n: number) => [n & 255, (n >> 8) & 255, (n >> 16) & 255, n >>> 24];
const zeros = (n: number) => new Array<number>(n).fill(0);

const png = (w: number, h: number) =>
  bytes([0x89], "PNG", [13, 10, 26, 10], be32(13), "IHDR", be32(w), be32(h), zeros(5));

describe("a picture's size from its header", () => {
  it.each<[string, Uint8Array, { width: number; height: number } | null]>([
    ["PNG", png(20000, 20000), { width: 20000, height: 20000 }],
    ["GIF", bytes("GIF89a", le16(320), le16(200)), { width: 320, height: 200 }],
    ["BMP stored bottom-up", bytes("BM", zeros(16), le32(640), le32(-480), zeros(4)), { width: 640, height: 480 }],
    [
      "JPEG with a metadata segment before its frame",
      bytes([0xff, 0xd8, 0xff, 0xe1], [0, 6], "Exif", [0xff, 0xc0], [0, 17, 8], [0x03, 0x20], [0x05, 0x00], zeros(8)),
      { width: 1280, height: 800 },
    ],
    [
      "lossless WebP",
      bytes(
        "RIFF",
        zeros(4),
        "WEBPVP8L",
        zeros(4),
        [0x2f],
        [1919 & 0xff, ((1919 >> 8) & 0x3f) | ((1079 & 3) << 6)],
        [(1079 >> 2) & 0xff, (1079 >> 10) & 0x0f],
        zeros(4),
      ),
      { width: 1920, height: 1080 },
    ],
    [
      "WebP with the extended header",
      bytes("RIFF", zeros(4), "WEBPVP8X", zeros(8), [0x3f, 0x1f, 0], [0x37, 0x10, 0]),
      { width: 8000, height: 4152 },
    ],
    ["text named .png", bytes("hello this is text, not a picture"), null],
  ])("reads %s", (_name, head, size) => {
    expect(headerSize(head)).toEqual(size);
  });

  it("refuses a picture of too many pixels before decoding it, naming its size", async () => {
    const file = new File([png(20000, 20000)], "huge.png", { type: "image/png" });
    expect(await pictureRefusal(file)).toBe(
      "huge.png is 20000 × 20000 pixels (400 megapixels), more than the 50 megapixels a picture may have here; " +
        "scale it down first.",
    );
  });
});
