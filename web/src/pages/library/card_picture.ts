// A still's picture at the size of its card. A render is a million pixels or more: shown as itself, every
// frame that scrolls its card into view paints it scaled down, and a screenful of them holds the frame
// far past its time. A copy made once at card size costs the page what a video's thumbnail costs.

export interface CardPictureAsked {
  id: number;
  url: string;
  width: number;
  height: number;
}

export interface CardPictureMade {
  id: number;
  picture: Blob | null;
}

/** Makes the picture at `url` covering a box of `width` × `height` pixels; null when it cannot. */
export type CardPictureMaker = (url: string, width: number, height: number) => Promise<Blob | null>;

let worker: Worker | null | undefined;
let asked = 0;
const waiting = new Map<number, (picture: Blob | null) => void>();

function answerAll(): void {
  for (const answer of waiting.values()) answer(null);
  waiting.clear();
}

/** The one worker that makes the pictures, started at the first; null where this page cannot run it. */
function maker(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  if (typeof Worker !== "function" || typeof OffscreenCanvas !== "function") return worker;
  try {
    const started = new Worker(new URL("./card_picture_worker.ts", import.meta.url), { type: "module" });
    started.addEventListener("message", (e: MessageEvent<CardPictureMade>) => {
      waiting.get(e.data.id)?.(e.data.picture);
      waiting.delete(e.data.id);
    });
    // A worker that cannot run makes nothing: its cards, and later ones, show the stills themselves.
    started.addEventListener("error", () => {
      started.terminate();
      worker = null;
      answerAll();
    });
    worker = started;
  } catch {
    worker = null;
  }
  return worker;
}

export const cardPicture: CardPictureMaker = (url, width, height) => {
  const making = maker();
  if (!making) return Promise.resolve(null);
  const id = ++asked;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    making.postMessage({ id, url, width, height } satisfies CardPictureAsked);
  });
};
