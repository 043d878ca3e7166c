// Card thumbnails, a few at a time: the cards in view first and then those near it, each group in grid
// order. A card scrolled away before its turn leaves the queue and comes back with the card, so the
// pictures the user looks at never wait behind those of cards already passed.
import { assetUrl, invoke } from "../../host/bridge";

const NEAR_VISIBLE = "300px";
// As many as the program makes at once: a new clip's frame takes ffmpeg a while.
const AT_ONCE = 3;

interface Wanted {
  order: number;
  image: HTMLImageElement;
  path: string;
  failed: () => void;
}

export class Thumbnails {
  private readonly inViewWatcher: IntersectionObserver;
  private readonly nearWatcher: IntersectionObserver;
  private readonly wanted = new Map<Element, Wanted>();
  private readonly inView = new Set<Element>();
  private readonly near = new Set<Element>();
  private watched = 0;
  private running = 0;

  /** `scroller` is the element whose scrolling brings cards into view. */
  constructor(scroller: Element) {
    this.inViewWatcher = new IntersectionObserver((seen) => this.seen(seen, this.inView), { root: scroller });
    this.nearWatcher = new IntersectionObserver((seen) => this.seen(seen, this.near), {
      root: scroller,
      rootMargin: NEAR_VISIBLE,
    });
  }

  /** Watches a card; once its turn comes, `path`'s thumbnail is put in `image`, or `failed` runs. */
  watch(card: Element, image: HTMLImageElement, path: string, failed: () => void): void {
    this.wanted.set(card, { order: this.watched++, image, path, failed });
    this.inViewWatcher.observe(card);
    this.nearWatcher.observe(card);
  }

  forget(card: Element): void {
    this.inViewWatcher.unobserve(card);
    this.nearWatcher.unobserve(card);
    this.wanted.delete(card);
    this.inView.delete(card);
    this.near.delete(card);
  }

  /** Stops watching every card and drops the thumbnails not yet asked for (the grid is redrawn). */
  reset(): void {
    this.inViewWatcher.disconnect();
    this.nearWatcher.disconnect();
    this.wanted.clear();
    this.inView.clear();
    this.near.clear();
  }

  private seen(entries: IntersectionObserverEntry[], cards: Set<Element>): void {
    for (const entry of entries) {
      if (!this.wanted.has(entry.target)) continue;
      if (entry.isIntersecting) cards.add(entry.target);
      else cards.delete(entry.target);
    }
    this.pump();
  }

  /** The first card in grid order of the cards in view, else of those near it. */
  private next(): Element | undefined {
    const first = (cards: Set<Element>) => {
      let best: Element | undefined;
      for (const card of cards) if (!best || this.wanted.get(card)!.order < this.wanted.get(best)!.order) best = card;
      return best;
    };
    return first(this.inView) ?? first(this.near);
  }

  private pump(): void {
    for (let card = this.next(); card && this.running < AT_ONCE; card = this.next()) {
      const { image, path, failed } = this.wanted.get(card)!;
      this.forget(card);
      card.classList.add("asked");
      this.running += 1;
      void this.load(card, image, path, failed).finally(() => {
        this.running -= 1;
        this.pump();
      });
    }
  }

  private async load(card: Element, image: HTMLImageElement, path: string, failed: () => void): Promise<void> {
    try {
      const thumb = await invoke("thumb", { path });
      if (!card.isConnected) return;
      image.src = assetUrl(thumb);
      image.hidden = false;
    } catch {
      if (card.isConnected) failed(); // the caption and a clip's preview still work
    }
  }
}
