// A valid 1 × 1 PNG picture, for the caption warm-up and the self-test.
const ONE_PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

export function onePixelPng(name: string): File {
  const bytes = Uint8Array.from(atob(ONE_PIXEL), (c) => c.charCodeAt(0));
  return new File([bytes], name, { type: "image/png" });
}
