// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// One fake visibility watcher per test run: the test says which cards come into view.
const watchers = vi.hoisted(() => {
  const all: {
    callback: (entries: { target: Element; isIntersecting: boolean }[]) => void;
    options: IntersectionObserverInit;
    watched: Set<Element>;
  }[] = [];
  class FakeObserver {
    readonly watched = new Set<Element>();
    constructor(
      readonly callback: (entries: { target: Element; isIntersecting: boolean }[]) => void,
      readonly options: IntersectionObserverInit = {},
    ) {
      all.push(this);
    }
    observe(target: Element) {
      this.watched.add(target);
    }
    unobserve(target: Element) {
      this.watched.delete(target);
    }
    disconnect() {
      this.watched.clear();
    }
  }
  globalThis.IntersectionObserver = FakeObserver as unknown as typeof IntersectionObserver;
  return all;
});

import type { LibraryEntry } from "../../core/library_listing";
import { setOutputRoot } from "../../engines/comfy/output_url";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { HostFailure, setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { el, need } from "../../ui/el";
import { followOutputFolder, PAGE_SIZE, refreshLibrary, wireLibraryPage } from "./library_page";
import { closeLightbox, lightboxPath } from "./lightbox";
import { toolSource } from "./lightbox_tools";

let host: FakeHost;
const entry = (name: string, subfolder = ""): LibraryEntry => ({ name, subfolder, modified: 1, size: 1 });
const renders = (n: number) => Array.from({ length: n }, (_, i) => entry(`render_${String(i).padStart(3, "0")}.png`));
const cards = () => [...need("grid").querySelectorAll<HTMLElement>(".lib-card")];
const titles = () => cards().map((c) => c.querySelector(".lib-title")!.textContent);
const more = () => document.getElementById("lib-more")!;
const count = () => need("lib-count").textContent;

function type(id: string, value: string, event: "input" | "change"): void {
  const field = need<HTMLInputElement>(id);
  field.value = value;
  field.dispatchEvent(new Event(event));
}

async function answerReview(): Promise<void> {
  await vi.waitFor(() => expect(document.querySelector(".zorv-modal")).not.toBeNull());
  const box = document.querySelector<HTMLInputElement>(".zorv-modal input[type=checkbox]")!;
  box.checked = true;
  box.dispatchEvent(new Event("change"));
  document.querySelectorAll<HTMLButtonElement>(".zorv-modal-buttons button")[1]!.click();
}

beforeEach(() => {
  loadPageMarkup();
  // The user is on the Library page.
  need("library").classList.add("on");
  setOutputRoot("/data/output");
  host = new FakeHost().on("library", () => renders(3));
  setHostTransport(host);
  wireLibraryPage();
});
afterEach(() => {
  // The lightbox holds the keyboard while open; the next test's page is a fresh one.
  closeLightbox();
  setHostTransport(null);
  vi.restoreAllMocks();
});

describe("the Library grid", () => {
  it("leaves a hidden page's grid undrawn until the page is shown", async () => {
    need("library").classList.remove("on");
    await refreshLibrary();
    expect(cards()).toHaveLength(0);
    need("library").classList.add("on");
    await refreshLibrary();
    expect(titles()).toEqual(["render_000.png", "render_001.png", "render_002.png"]);
  });

  it("shows 48 cards a page, and Show more adds the rest and hides itself", async () => {
    host.on("library", () => renders(PAGE_SIZE + 1));
    await refreshLibrary();
    expect(count()).toBe("49 renders");
    expect(cards()).toHaveLength(48);
    expect(more().hidden).toBe(false);
    more().click();
    expect(cards()).toHaveLength(49);
    expect(more().hidden).toBe(true);
  });

  it("shows an empty library for an empty folder, and a failed listing's reason in its place", async () => {
    const missing = "The output folder /b/output is missing (it is a link to /mnt/gone, which no longer exists).";
    const cases: [() => unknown, string][] = [
      [() => [], "0 renders"],
      [() => Promise.reject(missing), missing],
      [() => [], "0 renders"],
    ];
    for (const [answer, said] of cases) {
      host.on("library", answer);
      await refreshLibrary();
      expect([count(), cards().length, more().hidden]).toEqual([said, 0, true]);
    }
  });

  it("keeps the newer listing when an older answer arrives last", async () => {
    let answerOld!: (list: LibraryEntry[]) => void;
    host.on("library", () => new Promise((resolve) => (answerOld = resolve)));
    const older = refreshLibrary();
    host.on("library", () => [entry("new.png")]);
    await refreshLibrary();
    answerOld([entry("old.png")]);
    await older;
    expect(titles()).toEqual(["new.png"]);
  });

  it("narrows by search text in any case and by project folder", async () => {
    host.on("library", () => [
      entry("Beach.mp4", "projects/Trip/shots"),
      entry("beach_2.png", "projects/Trip2"),
      entry("forest.mp4"),
    ]);
    await refreshLibrary();
    expect(titles()).toEqual(["Beach", "beach_2.png", "forest"]);
    expect(cards()[0]!.querySelector(".lib-folder")!.textContent).toBe("shots");
    type("lib-search", "  BEACH ", "input");
    const upper = titles();
    expect(count()).toBe('2 renders matching "BEACH"');
    type("lib-search", "beach", "input");
    expect(titles()).toEqual(upper);
    type("lib-search", "trip", "input");
    expect(titles()).toEqual(["Beach", "beach_2.png"]);
    type("lib-search", "", "input");
    need("lib-project").append(el("option", { value: "Trip" }, ["Trip"]));
    type("lib-project", "Trip", "change");
    expect(titles()).toEqual(["Beach"]);
    expect(count()).toBe("1 renders");
  });

  it("finds a name whatever composes its accents, typed or copied", async () => {
    const composed = "Caf\u00e9 \u00c5ngstr\u00f6m.png";
    const decomposed = "Cafe\u0301 A\u030angstro\u0308m.mp4";
    host.on("library", () => [entry(composed), entry(decomposed), entry("Cafe.png")]);
    await refreshLibrary();
    for (const typed of ["caf\u00e9", "CAFE\u0301", "\u00e5ngstr\u00f6m", "a\u030angstro\u0308m"]) {
      type("lib-search", typed, "input");
      expect(titles()).toEqual([composed, "Cafe\u0301 A\u030angstro\u0308m"]);
    }
    type("lib-search", "cafe", "input");
    expect(titles()).toEqual(["Cafe.png"]);
  });

  it("says a listing cut at 200 holds the newest, also when a search finds nothing in it", async () => {
    const cases: [number, string, string][] = [
      [200, "", "200 newest renders"],
      [200, "render_19", '10 renders matching "render_19"'],
      [200, "Zorv_flux_09999", 'no match among the 200 newest for "Zorv_flux_09999"'],
      [199, "", "199 renders"],
      [199, "Zorv_flux_09999", '0 renders matching "Zorv_flux_09999"'],
    ];
    for (const [listed, search, said] of cases) {
      host.on("library", () => renders(listed));
      type("lib-search", search, "input");
      await refreshLibrary();
      expect(count()).toBe(said);
    }
  });
});

describe("following the output folder", () => {
  it("drops the cards of files gone and adds new ones, keeping as many cards as were shown", async () => {
    host.on("library", () => renders(PAGE_SIZE + 10));
    await refreshLibrary();
    more().click();
    const grid = cards();
    await followOutputFolder();
    expect(cards()).toEqual(grid); // the same files: not drawn again
    host.on("library", () => [entry("new_a.png"), entry("new_b.png"), ...renders(PAGE_SIZE + 10).slice(20)]);
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(titles()[0]).toBe("new_a.png"));
    expect(titles()).toHaveLength(PAGE_SIZE - 8);
    expect(titles()).not.toContain("render_019.png");
    expect(count()).toBe(`${PAGE_SIZE - 8} renders`);
  });

  it("says at once that the file in the lightbox is gone, offers no tool on it, and takes its card away", async () => {
    await refreshLibrary();
    cards()[1]!.querySelector<HTMLElement>(".lib-open")!.click();
    host.on("library", () => Promise.reject(new HostFailure("The output folder cannot be read", "permission")));
    need("lib-refresh").click();
    await vi.waitFor(() => expect(count()).toBe("The output folder cannot be read"));
    expect([need("lb-name").textContent, need("lb-tools").hidden]).toEqual(["render_001.png", false]);
    host.on("library", () => [entry("render_000.png"), entry("render_002.png")]);
    need("lib-refresh").click();
    await vi.waitFor(() => expect(titles()).toEqual(["render_000.png", "render_002.png"]));
    expect(need("lb-name").textContent).toBe("render_001.png is no longer in the output folder.");
    expect([need("lb-tools").hidden, need("lb-image").hidden, need("lightbox").hidden]).toEqual([true, true, false]);
    need("lb-close").click();
    cards()[0]!.querySelector<HTMLElement>(".lib-open")!.click();
    expect([need("lb-name").textContent, need("lb-tools").hidden]).toEqual(["render_000.png", false]);
  });
});

describe("cards", () => {
  it("asks thumbnails for the cards in view first, drops cards scrolled away, and forgets old cards on a redraw", async () => {
    host.on("library", () => renders(7));
    const pending = new Map<string, () => void>();
    host.on("thumb", (args) => {
      const path = String(args.path);
      return new Promise((resolve, reject) =>
        pending.set(path, () => (path.endsWith("6.png") ? reject("ffmpeg failed") : resolve(`${path}.jpg`))),
      );
    });
    await refreshLibrary();
    // The watcher of the view itself, and the one of the view with its margin.
    const inView = watchers.filter((w) => !w.options.rootMargin).at(-1)!;
    const near = watchers.filter((w) => w.options.rootMargin).at(-1)!;
    const show = (watcher: typeof inView, shown: number[], gone: number[] = []) =>
      watcher.callback([
        ...shown.map((i) => ({ target: cards()[i]!, isIntersecting: true })),
        ...gone.map((i) => ({ target: cards()[i]!, isIntersecting: false })),
      ]);
    const asked = () =>
      host.calls.filter((c) => c.name === "thumb").map((c) => Number(/(\d+)\.png$/.exec(String(c.args.path))![1]));
    // Answers card i's call and waits until the card has taken the answer.
    const answer = async (i: number) => {
      const card = cards()[i]!;
      pending.get(`/data/output/render_00${i}.png`)!();
      await vi.waitFor(() =>
        expect(card.querySelector("img")!.hasAttribute("src") || !card.matches(".loading")).toBe(true),
      );
    };

    // Scrolled to the middle: cards 3 and 4 in view, 1 to 6 near it; three are asked at once. (The
    // watcher of the view, made first, is told first.)
    show(inView, [4, 3]);
    show(near, [6, 5, 4, 3, 2, 1]);
    expect(asked()).toEqual([3, 4, 1]);
    expect(cards().every((c) => c.classList.contains("loading"))).toBe(true);
    expect(cards().map((c) => c.classList.contains("asked"))).toEqual([false, true, false, true, true, false, false]);
    // Scrolled on before they answer: 5 and 6 in view, 1 and 2 no longer near.
    show(inView, [5, 6], [3, 4]);
    show(near, [], [1, 2]);
    await answer(3);
    await vi.waitFor(() => expect(asked()).toEqual([3, 4, 1, 5]));
    const image = cards()[3]!.querySelector("img")!;
    expect([image.hidden, image.src]).toEqual([false, host.assetUrl("/data/output/render_003.png.jpg")]);
    expect(cards()[3]!.classList.contains("loading")).toBe(true);
    image.dispatchEvent(new Event("load"));
    expect(cards()[3]!.classList.contains("loading")).toBe(false);
    await answer(4);
    await answer(1);
    await vi.waitFor(() => expect(asked()).toEqual([3, 4, 1, 5, 6]));
    // A failed thumbnail ends the loading sign with the neutral tile; card 2, scrolled away, waits.
    await answer(6);
    expect(cards()[6]!.className).toBe("lib-card asked unreadable");
    await answer(5);
    expect(asked()).toEqual([3, 4, 1, 5, 6]);
    show(near, [2]);
    expect(asked()).toEqual([3, 4, 1, 5, 6, 2]);

    type("lib-search", "render_00", "input");
    expect([...near.watched]).toEqual(cards());
  });

  it("opens the lightbox on a click or Enter, but not from its own buttons", async () => {
    host.on("reveal", () => null);
    await refreshLibrary();
    const card = cards()[1]!;
    card.querySelector<HTMLButtonElement>("button[title='Show in folder']")!.click();
    expect(need("lightbox").hidden).toBe(true);
    expect(host.calls.at(-1)).toEqual({ name: "reveal", args: { path: "/data/output/render_001.png" } });
    expect(card.getAttribute("role")).toBe("group");
    expect([...card.querySelectorAll("button")].map((b) => b.getAttribute("aria-label"))).toEqual([
      "Play render_001.png",
      "Show in folder",
      "Delete",
    ]);
    card.querySelector(".lib-open")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(need("lightbox").hidden).toBe(false);
    expect([need("lb-name").textContent, lightboxPath()]).toEqual(["render_001.png", "/data/output/render_001.png"]);
    expect(document.activeElement).toBe(need("lightbox"));
    need("lb-close").click();
    expect(need("lightbox").hidden).toBe(true);
  });

  it("a still in the lightbox hides the export controls and Smooth motion, a clip shows them", async () => {
    host.on("library", () => [entry("still.png"), entry("clip.mp4")]);
    await refreshLibrary();
    const shownTools = () =>
      [...need("lb-tools").querySelectorAll("button")]
        .filter((b) => !b.closest("[hidden]") && !b.hidden)
        .map((b) => b.textContent);
    cards()[0]!.click();
    expect(shownTools()).toEqual(["Cut out", "Matte", "Depth", "Normals", "3D", "Inpaint", "Extend", "Upscale (RTX)"]);
    expect(need("lb-video").hidden).toBe(true);
    need("lightbox").click();
    cards()[1]!.click();
    expect(shownTools()).toContain("Export");
    expect(shownTools()).toContain("Smooth motion");
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect([need("lightbox").hidden, closeLightbox()]).toEqual([true, false]);
    expect(need<HTMLVideoElement>("lb-video").getAttribute("src")).toBeNull();
  });

  it("deletes with confirmation; Show more then goes on without skipping a render", async () => {
    host.on("library", () => renders(PAGE_SIZE + 1)).on("delete_output", () => null);
    await refreshLibrary();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    cards()[0]!.querySelector<HTMLButtonElement>("button[title='Delete']")!.click();
    await vi.waitFor(() => expect(cards()).toHaveLength(47));
    expect(confirm).toHaveBeenCalledWith("Delete render_000.png? This cannot be undone.");
    expect(host.calls.at(-1)).toEqual({ name: "delete_output", args: { path: "/data/output/render_000.png" } });
    expect(count()).toBe("48 renders");
    more().click();
    expect(titles().slice(-2)).toEqual(["render_047.png", "render_048.png"]);
    expect(more().hidden).toBe(true);
  });

  it("shows a name's bytes that are not UTF-8 as \\xFE, and acts on the program's own text for it", async () => {
    const names = ["x\uFDD0FE.png", "x\uFDD0FF.png", "x\uFFFD.png"];
    host.on("library", () => names.map((name) => entry(name))).on("delete_output", () => null);
    await refreshLibrary();
    expect(titles()).toEqual(["x\\xFE.png", "x\\xFF.png", "x\uFFFD.png"]);
    expect(cards().map((c) => c.getAttribute("aria-label"))).toEqual(["x\\xFE.png", "x\\xFF.png", "x\uFFFD.png"]);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    cards()[1]!.querySelector<HTMLButtonElement>("button[title='Delete']")!.click();
    await vi.waitFor(() => expect(cards()).toHaveLength(2));
    expect(confirm).toHaveBeenCalledWith("Delete x\\xFF.png? This cannot be undone.");
    expect(host.calls.at(-1)).toEqual({ name: "delete_output", args: { path: "/data/output/x\uFDD0FF.png" } });
    expect(titles()).toEqual(["x\\xFE.png", "x\uFFFD.png"]);
    // A search finds a name as it is shown.
    type("lib-search", "x\\xfe", "input");
    expect(titles()).toEqual(["x\\xFE.png"]);
  });

  it("leaves the grid as the folder is when the folder is read again while a delete is under way", async () => {
    const gone = new HostFailure(
      "There is no file /data/output/render_000.png.",
      "not_found",
      "/data/output/render_000.png",
    );
    const cases = [
      // Removed by another program first: the re-read drops the card, the delete then says so.
      {
        reread: renders(3).slice(1),
        deleted: () => Promise.reject(gone),
        titles: ["render_001.png", "render_002.png"],
        message: "render_000.png was already gone from the output folder; its card is removed.",
      },
      // Read while the file was still there, drawn before the delete answered.
      {
        reread: [entry("new.png"), ...renders(3)],
        deleted: () => null,
        titles: ["new.png", "render_001.png", "render_002.png"],
        message: "",
      },
    ];
    vi.spyOn(window, "confirm").mockReturnValue(true);
    for (const { reread, deleted, titles: left, message } of cases) {
      host.on("library", () => renders(3));
      await refreshLibrary();
      host.on("delete_output", async () => {
        host.on("library", () => reread);
        await followOutputFolder();
        host.on("library", () => renders(3).slice(1));
        return deleted();
      });
      cards()[0]!.querySelector<HTMLButtonElement>("button[title='Delete']")!.click();
      await vi.waitFor(() => expect(need("lib-msg").textContent).toBe(message));
      await vi.waitFor(() => expect(titles()).toEqual(left));
      expect([count(), more().hidden]).toEqual([`${left.length} renders`, true]);
    }
  });

  it("leaves the deleted file out of a listing asked before the delete and answered after it", async () => {
    await refreshLibrary();
    let answer = (_: LibraryEntry[]) => {};
    host.on("library", () => new Promise<LibraryEntry[]>((resolve) => (answer = resolve)));
    let reread = Promise.resolve();
    host.on("delete_output", () => {
      reread = followOutputFolder();
      return null;
    });
    vi.spyOn(window, "confirm").mockReturnValue(true);
    cards()[0]!.querySelector<HTMLButtonElement>("button[title='Delete']")!.click();
    await vi.waitFor(() => expect(cards()).toHaveLength(2));
    answer([entry("new.png"), ...renders(3)]);
    await reread;
    expect(titles()).toEqual(["new.png", "render_001.png", "render_002.png"]);
  });

  it("keeps the card of a failed delete and says why on the Library page", async () => {
    const refused = "This user has no permission to use /data/output/render_000.png.";
    host.on("delete_output", () =>
      Promise.reject(new HostFailure(refused, "permission", "/data/output/render_000.png")),
    );
    await refreshLibrary();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    cards()[0]!.querySelector<HTMLButtonElement>("button[title='Delete']")!.click();
    await vi.waitFor(() => expect(need("lib-msg").textContent).toBe(`Could not delete render_000.png: ${refused}`));
    expect(cards()).toHaveLength(3);
    expect(need("error").hidden).toBe(true);
  });
});

describe("the lightbox's export and tools", () => {
  it("exports the file the lightbox shows", async () => {
    host.on("library", () => [entry("clip.mp4", "projects/Trip")]);
    host.on("export_video", () => "/data/output/exports/clip_1440p.mp4").on("reveal", () => null);
    await refreshLibrary();
    cards()[0]!.click();
    type("exp-size", "1440", "change");
    need("lb-export").click();
    await answerReview();
    await vi.waitFor(() => expect(need("lb-name").textContent).toBe("Exported → clip_1440p.mp4"));
    expect(host.calls.find((c) => c.name === "export_video")!.args).toEqual({
      path: "/data/output/projects/Trip/clip.mp4",
      codec: "h264",
      fps: 0,
      height: 1440,
      quality: "19",
    });
    expect(host.notices).toEqual([{ title: "Tolvane", body: "Export finished." }]);
    expect(need("lb-export").textContent).toBe("Export");
  });

  it("sends a tool the path below the output folder", () => {
    for (const [path, source] of [
      ["/data/output/a.png", "a.png"],
      ["/data/output/projects/Trip/a.png", "projects/Trip/a.png"],
      ["/elsewhere/b.png", "b.png"],
      ["", ""],
    ]) {
      expect(toolSource(path!)).toBe(source);
    }
  });
});
