// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Every card comes into view as soon as it is watched.
vi.hoisted(() => {
  class InViewAtOnce {
    constructor(private readonly callback: (entries: { target: Element; isIntersecting: boolean }[]) => void) {}
    observe(target: Element) {
      queueMicrotask(() => this.callback([{ target, isIntersecting: true }]));
    }
    unobserve() {}
    disconnect() {}
  }
  globalThis.IntersectionObserver = InViewAtOnce as unknown as typeof IntersectionObserver;
});

import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import type { CardPictureMaker } from "./card_picture";
import { Thumbnails } from "./thumbnails";

let host: FakeHost;
let revoked: string[];
let made: number;

beforeEach(() => {
  host = new FakeHost();
  setHostTransport(host);
  // A still is answered as itself, a clip as its thumbnail.
  host.on("thumb", (args) => {
    const path = String(args.path);
    return path.endsWith(".mp4") ? `/out/.zorvthumbs/${path.slice(5, -4)}-1.jpg` : path;
  });
  made = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:copy-${++made}`);
  revoked = [];
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
});

afterEach(() => {
  vi.restoreAllMocks();
  setHostTransport(null);
  document.body.replaceChildren();
});

function card(): { card: HTMLElement; image: HTMLImageElement } {
  const image = document.createElement("img");
  const card = document.createElement("div");
  card.append(image);
  document.body.append(card);
  return { card, image };
}

function watched(thumbnails: Thumbnails, path: string) {
  const shown = card();
  const failed = vi.fn();
  thumbnails.watch(shown.card, shown.image, path, failed);
  return { ...shown, failed };
}

describe("card pictures", () => {
  it("shows a still as a copy made at card size and a clip's thumbnail as it is", async () => {
    const shrink = vi.fn<CardPictureMaker>(async () => new Blob(["small"], { type: "image/jpeg" }));
    const thumbnails = new Thumbnails(document.body, shrink);
    const still = watched(thumbnails, "/out/still.png");
    const clip = watched(thumbnails, "/out/clip.mp4");
    await vi.waitFor(() => expect([still.image.src, clip.image.src].every((s) => s !== "")).toBe(true));

    expect(still.image.src).toBe("blob:copy-1");
    expect(clip.image.src).toBe(host.assetUrl("/out/.zorvthumbs/clip-1.jpg"));
    expect(shrink.mock.calls).toEqual([[host.assetUrl("/out/still.png"), 480, 270]]);
    expect([still.image.hidden, still.failed.mock.calls.length]).toEqual([false, 0]);
  });

  it("shows the still itself where no copy can be made", async () => {
    const thumbnails = new Thumbnails(document.body, async () => null);
    const still = watched(thumbnails, "/out/still.webp");
    await vi.waitFor(() => expect(still.image.src).toBe(host.assetUrl("/out/still.webp")));
    expect(made).toBe(0);
  });

  it("releases a copy with its card: a deleted card, a redrawn grid, a copy finished after its card left", async () => {
    const copies: (() => void)[] = [];
    let shrunk = 0;
    const thumbnails = new Thumbnails(
      document.body,
      () =>
        new Promise((resolve) =>
          copies.push(() => {
            shrunk += 1;
            resolve(new Blob(["small"]));
          }),
        ),
    );
    const [first, second, third] = ["a", "b", "c"].map((name) => watched(thumbnails, `/out/${name}.png`));
    // Two copies are made at a time; the third waits for a turn.
    await vi.waitFor(() => expect(copies).toHaveLength(2));
    copies[0]!();
    await vi.waitFor(() => expect(copies).toHaveLength(3));
    copies[1]!();
    await vi.waitFor(() => expect(second!.image.src).toBe("blob:copy-2"));
    expect(first!.image.src).toBe("blob:copy-1");

    thumbnails.forget(first!.card);
    first!.card.remove();
    expect(revoked).toEqual(["blob:copy-1"]);
    // The grid is redrawn while the third copy is still being made: it is dropped when it comes.
    thumbnails.reset();
    document.body.replaceChildren();
    expect(revoked).toEqual(["blob:copy-1", "blob:copy-2"]);
    copies[2]!();
    expect(shrunk).toBe(3);
    // A task queued after the answer runs once every promise it settles has run on.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(made).toBe(2);
    expect(third!.image.hasAttribute("src")).toBe(false);
  });
});

describe("clips while the grid scrolls", () => {
  it("asks only for thumbnails already made; one still to be made waits for the grid to rest", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const made = new Set(["/out/made.mp4"]);
    host.on("thumb_made", (args) => (made.has(String(args.path)) ? `/out/.zorvthumbs/made-1.jpg` : ""));
    const asked = () => host.calls.map((c) => `${c.name} ${String(c.args.path)}`);
    const thumbnails = new Thumbnails(document.body, async () => null);
    const scroll = () => document.body.dispatchEvent(new Event("scroll"));
    try {
      const first = watched(thumbnails, "/out/first.mp4");
      await vi.advanceTimersByTimeAsync(0);
      scroll();
      const [shown, later] = ["/out/made.mp4", "/out/new.mp4"].map((path) => watched(thumbnails, path));
      watched(thumbnails, "/out/still.png");
      await vi.advanceTimersByTimeAsync(200);
      scroll();
      await vi.advanceTimersByTimeAsync(249);
      expect(asked()).toEqual([
        "thumb /out/first.mp4",
        "thumb_made /out/made.mp4",
        "thumb_made /out/new.mp4",
        "thumb /out/still.png",
      ]);
      expect([first.image.src, shown!.image.src]).toEqual([
        host.assetUrl("/out/.zorvthumbs/first-1.jpg"),
        host.assetUrl("/out/.zorvthumbs/made-1.jpg"),
      ]);
      expect(later!.card.classList.contains("asked")).toBe(false);

      await vi.advanceTimersByTimeAsync(1);
      expect(asked().slice(4)).toEqual(["thumb /out/new.mp4"]);
      expect(later!.image.src).toBe(host.assetUrl("/out/.zorvthumbs/new-1.jpg"));
    } finally {
      vi.useRealTimers();
    }
  });
});
