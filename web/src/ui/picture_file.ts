// A still is taken only when it decodes as a picture of a size the studio can hold, so a stray text
// file or a picture of hundreds of megapixels is refused where it arrives instead of failing later
// inside a job or stalling the page.
import { pictureSize } from "./picture_size";

/** The most pixels a picture handed to the studio may have: an 8K frame and then some. */
export const MAX_PICTURE_PIXELS = 50_000_000;

// Decoded away from the page's thread where the web view can; the result is thrown away at once.
async function decodes(file: Blob): Promise<boolean> {
  if (typeof createImageBitmap === "function") {
    try {
      const bitmap = await createImageBitmap(file);
      const ok = bitmap.width > 0;
      bitmap.close();
      return ok;
    } catch {
      return false;
    }
  }
  const url = URL.createObjectURL(file);
  const picture = new Image();
  picture.src = url;
  try {
    await picture.decode();
    return picture.naturalWidth > 0;
  } catch {
    return false;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Why the file cannot be taken as a picture, in one sentence; null when it can. */
export async function pictureRefusal(file: File): Promise<string | null> {
  const size = await pictureSize(file);
  if (size && size.width * size.height > MAX_PICTURE_PIXELS) {
    const megapixels = Math.round((size.width * size.height) / 1e6);
    return (
      `${file.name} is ${size.width} × ${size.height} pixels (${megapixels} megapixels), more than the ` +
      `${MAX_PICTURE_PIXELS / 1e6} megapixels a picture may have here; scale it down first.`
    );
  }
  if (await decodes(file)) return null;
  return `${file.name} is not a picture that can be read; use a PNG, JPEG or WebP image.`;
}
