// Makes a still's card picture away from the page's thread: fetched, decoded once at full size, drawn
// at the size asked and encoded again, so the page only ever decodes and paints the small copy.
import type { CardPictureAsked, CardPictureMade } from "./card_picture";
import { HostFailure } from "../../host/failure";

interface WorkerScope {
  addEventListener(type: "message", listener: (e: MessageEvent<CardPictureAsked>) => void): void;
  postMessage(message: CardPictureMade): void;
}
const scope = self as unknown as WorkerScope;

/** Whether any pixel lets the background through: those pictures stay PNG, the rest become JPEG. */
function seeThrough(pixels: Uint8ClampedArray): boolean {
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 255) return true;
  return false;
}

async function made({ url, width, height }: CardPictureAsked): Promise<Blob> {
  const answer = await fetch(url);
  if (!answer.ok) throw new HostFailure(`${answer.status}`, "not_found");
  const full = await createImageBitmap(await answer.blob());
  // Covers the box asked for, as the card's picture covers the card; never larger than the still.
  const scale = Math.min(1, Math.max(width / full.width, height / full.height));
  const canvas = new OffscreenCanvas(
    Math.max(1, Math.round(full.width * scale)),
    Math.max(1, Math.round(full.height * scale)),
  );
  const context = canvas.getContext("2d")!;
  context.imageSmoothingQuality = "high";
  context.drawImage(full, 0, 0, canvas.width, canvas.height);
  full.close();
  const opaque = !seeThrough(context.getImageData(0, 0, canvas.width, canvas.height).data);
  return canvas.convertToBlob(opaque ? { type: "image/jpeg", quality: 0.9 } : { type: "image/png" });
}

scope.addEventListener("message", (e) => {
  const { id } = e.data;
  made(e.data).then(
    (picture) => scope.postMessage({ id, picture }),
    () => scope.postMessage({ id, picture: null }),
  );
});
