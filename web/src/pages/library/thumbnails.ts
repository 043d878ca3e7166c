// Card thumbnails: asked for only once a card comes near the visible area, and a few at a time, since
// each `thumb` of a new video runs ffmpeg on the program's serial worker.
import { assetUrl, invoke } from "../../host/bridge";

const NEAR_VISIBLE = "300px";
const AT_ONCE = 2;

export class Thumbnails {
  private readonly watcher: IntersectionObserver;
  private readonly wanted = new Map<Element, () => void>();
  private waiting: (() => Promise<void>)[] = [];
  private running = 0;

  /** `scroller` is the element whose scrolling brings cards into view; the margin extends its edges. */
  constructor(scroller: Element) {
    this.watcher = new IntersectionObserver((seen) => this.seen(seen), { root: scroller, rootMargin: NEAR_VISIBLE });
  }

  /** Watches a card; once it nears the view, `path`'s thumbnail is shown in `image`, or `failed` runs. */
  watch(card: Element, image: HTMLImageElement, path: string, failed: () => void): void {
    this.wanted.set(card, () => this.queue(card, image, path, failed));
    this.watcher.observe(card);
  }

  forget(card: Element): void {
    this.watcher.unobserve(card);
    this.wanted.delete(card);
  }

  /** Stops watching every card and drops the thumbnails not yet asked for (the grid is redrawn). */
  reset(): void {
    this.watcher.disconnect();
    this.wanted.clear();
    this.waiting = [];
  }

  private seen(entries: IntersectionObserverEntry[]): void {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      const start = this.wanted.get(entry.target);
      this.forget(entry.target);
      start?.();
    }
  }

  private queue(card: Element, image: HTMLImageElement, path: string, failed: () => void): void {
    this.waiting.push(async () => {
      if (!card.isConnected) return;
      try {
        image.src = assetUrl(await invoke("thumb", { path }));
        image.hidden = false;
      } catch {
        failed(); // the caption and a clip's preview still work
      }
    });
    this.pump();
  }

  private pump(): void {
    while (this.running < AT_ONCE && this.waiting.length > 0) {
      const next = this.waiting.shift()!;
      this.running += 1;
      void next().finally(() => {
        this.running -= 1;
        this.pump();
      });
    }
  }
}
