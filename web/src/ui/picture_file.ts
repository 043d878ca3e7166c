// A still is taken only when it decodes as a picture, so a stray text file is refused where it arrives
// instead of failing later inside a job.

/** Whether the file decodes as a picture in this web view. */
export async function decodesAsPicture(file: Blob): Promise<boolean> {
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

export function notAPicture(file: File): string {
  return `${file.name} is not a picture that can be read; use a PNG, JPEG or WebP image.`;
}
