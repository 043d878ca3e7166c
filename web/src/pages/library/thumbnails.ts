// Card thumbnails, a few at a time: the cards in view first and then those near it, each group in grid
// order. A card scrolled away before its turn leaves the queue and comes back with the card, so the
// pictures the user looks at never wait behind those of cards already passed. A still is answered as
// itself and shown as a copy made at card size, released with its card; making the copy is a second
// turn in the same queue, so a screenful of stills cannot hold the clips' thumbnails back either.
// While the grid scrolls, a clip is asked only for a thumbnail already made; one still to be made waits
// for the grid to rest. Each costs ffmpeg about a third of a second of a core, and made during the scroll
// they made its frames 10-15 ms longer.
import { assetUrl, invoke } from "../../host/bridge";
import { cardPicture, type CardPictureMaker } from "./card_picture";
import { libraryKind } from "./library_kind";

const NEAR_VISIBLE = "300px";
// Asked as many as the program makes at once: a new clip's frame takes ffmpeg a while. Copies are made
// one after another away from the page's thread; two asked keep that going.
const AT_ONCE = { ask: 3, copy: 2 };
type Turn = keyof typeof AT_ONCE;
// The box a card's picture covers, in CSS pixels: a card of the grid is never as wide (a wider one
// leaves room for another column), and a video's thumbnail is made this wide too.
const CARD_BOX = { width: 480, height: 270 };
/** The grid rests once it has not scrolled for this long. */
const REST_MS = 250;

interface Wanted {
  order: number;
  image: HTMLImageElement;
  path: string;
  failed: () => void;
  /** A still's own address, once `thumb` has answered it: its copy is what is still to be made. */
  still?: string;
  /** A clip whose thumbnail was not made when asked during a scroll: it waits for the grid to rest. */
  unmade?: true;
}

const turnOf = (wanted: Wanted): Turn => (wanted.still === undefined ? "ask" : "copy");

export class Thumbnails {
  private readonly inViewWatcher: IntersectionObserver;
  private readonly nearWatcher: IntersectionObserver;
  private readonly wanted = new Map<Element, Wanted>();
  private readonly inView = new Set<Element>();
  private readonly near = new Set<Element>();
  /** The object URLs of the card-sized copies the cards show. */
  private readonly made = new Map<Element, string>();
  private watched = 0;
  private readonly running: Record<Turn, number> = { ask: 0, copy: 0 };
  private lastScrolled = -Infinity;
  /** Pumps the queue once the grid rests, while clips wait for it. */
  private restTimer: ReturnType<typeof setTimeout> | undefined;

  /** `scroller` is the element whose scrolling brings cards into view; `shrink` makes stills' copies. */
  constructor(
    scroller: Element,
    private readonly shrink: CardPictureMaker = cardPicture,
  ) {
    this.inViewWatcher = new IntersectionObserver((seen) => this.seen(seen, this.inView), { root: scroller });
    this.nearWatcher = new IntersectionObserver((seen) => this.seen(seen, this.near), {
      root: scroller,
      rootMargin: NEAR_VISIBLE,
    });
    scroller.addEventListener("scroll", () => (this.lastScrolled = performance.now()), { passive: true });
  }

  /** Watches a card; once its turn comes, `path`'s thumbnail is put in `image`, or `failed` runs. */
  watch(card: Element, image: HTMLImageElement, path: string, failed: () => void): void {
    this.wanted.set(card, { order: this.watched++, image, path, failed });
    this.observe(card);
  }

  private observe(card: Element): void {
    this.inViewWatcher.observe(card);
    this.nearWatcher.observe(card);
  }

  /** Stops watching a card that leaves the grid and releases its picture. */
  forget(card: Element): void {
    this.unwatch(card);
    this.release(card);
  }

  private unwatch(card: Element): void {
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
    for (const card of [...this.made.keys()]) this.release(card);
    clearTimeout(this.restTimer);
    this.restTimer = undefined;
  }

  private release(card: Element): void {
    const made = this.made.get(card);
    if (made === undefined) return;
    URL.revokeObjectURL(made);
    this.made.delete(card);
  }

  private seen(entries: IntersectionObserverEntry[], cards: Set<Element>): void {
    for (const entry of entries) {
      if (!this.wanted.has(entry.target)) continue;
      if (entry.isIntersecting) cards.add(entry.target);
      else cards.delete(entry.target);
    }
    this.pump();
  }

  /** How long the grid has still to rest; 0 or less when it rests. */
  private untilRest(): number {
    return this.lastScrolled + REST_MS - performance.now();
  }

  private waitsForRest(wanted: Wanted): boolean {
    return wanted.unmade === true && this.untilRest() > 0;
  }

  /** The first card in grid order of the cards in view, else of those near it, whose turn may start. */
  private next(): Element | undefined {
    const free = (wanted: Wanted) =>
      this.running[turnOf(wanted)] < AT_ONCE[turnOf(wanted)] && !this.waitsForRest(wanted);
    const first = (cards: Set<Element>) => {
      let best: Element | undefined;
      for (const card of cards) {
        const wanted = this.wanted.get(card)!;
        if (free(wanted) && (!best || wanted.order < this.wanted.get(best)!.order)) best = card;
      }
      return best;
    };
    return first(this.inView) ?? first(this.near);
  }

  private pump(): void {
    for (let card = this.next(); card; card = this.next()) {
      const wanted = this.wanted.get(card)!;
      this.unwatch(card);
      card.classList.add("asked");
      const turn = turnOf(wanted);
      this.running[turn] += 1;
      const taken = wanted.still === undefined ? this.ask(card, wanted) : this.copy(card, wanted, wanted.still);
      void taken.finally(() => {
        this.running[turn] -= 1;
        this.pump();
      });
    }
    this.pumpAtRest();
  }

  /** One timer while clips wait: it looks again when the grid may have rested, not at every scroll. */
  private pumpAtRest(): void {
    if (this.restTimer !== undefined) return;
    const waiting = [...this.inView, ...this.near].some((card) => this.waitsForRest(this.wanted.get(card)!));
    if (!waiting) return;
    this.restTimer = setTimeout(() => {
      this.restTimer = undefined;
      this.pump();
    }, this.untilRest());
  }

  private async ask(card: Element, wanted: Wanted): Promise<void> {
    const madeOnly = !wanted.unmade && libraryKind(wanted.path) === "video" && this.untilRest() > 0;
    try {
      const thumb = await invoke(madeOnly ? "thumb_made" : "thumb", { path: wanted.path });
      if (!card.isConnected) return;
      if (thumb === "") {
        card.classList.remove("asked");
        this.wanted.set(card, { ...wanted, unmade: true });
        return this.observe(card);
      }
      // A still is answered as itself; a video's thumbnail is already small.
      if (thumb === wanted.path) {
        this.wanted.set(card, { ...wanted, still: assetUrl(thumb) });
        this.observe(card);
      } else this.show(wanted, assetUrl(thumb));
    } catch {
      if (card.isConnected) wanted.failed(); // the caption and a clip's preview still work
    }
  }

  /** Shows a still as its copy where one can be made, else as itself (its image then says whether it
   * decodes). A copy finished after its card left the grid goes with the card. */
  private async copy(card: Element, wanted: Wanted, still: string): Promise<void> {
    const scale = window.devicePixelRatio || 1;
    const copy = await this.shrink(still, Math.round(CARD_BOX.width * scale), Math.round(CARD_BOX.height * scale));
    if (!card.isConnected) return;
    if (!copy) return this.show(wanted, still);
    const made = URL.createObjectURL(copy);
    this.made.set(card, made);
    this.show(wanted, made);
  }

  private show({ image }: Wanted, url: string): void {
    image.src = url;
    image.hidden = false;
  }
}
