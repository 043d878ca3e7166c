// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setEditorLayout, useEditorLayoutApplier, type EditorLayout } from "../core/editor_layout";
import { registerPageHooks } from "../core/page_hooks";
import { useStorage } from "../core/storage";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { filterCards } from "../pages/presets/workflow_search";
import { need } from "../ui/el";
import { assembleFrame } from "./assemble";
import { setEngineState } from "./engine_state";
import { loadPageMarkup } from "./page_markup.test_support";

const stored = new Map<string, string>();
let host: FakeHost;
const text = (e: Element | null) => (e?.textContent ?? "").trim();
const navLink = (page: string) => need("nav").querySelector<HTMLAnchorElement>(`a[data-page="${page}"]`)!;
const shown = () => [...document.querySelectorAll<HTMLElement>("#app > section.page.on")].map((s) => s.dataset.page);
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  stored.clear();
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  host = new FakeHost();
  setHostTransport(host);
  loadPageMarkup();
  assembleFrame();
});

afterEach(() => {
  useStorage(null);
  setHostTransport(null);
  useEditorLayoutApplier(() => undefined);
  setEditorLayout({ mode: "edit", scopes: false });
});

describe("navigation", () => {
  it("groups the pages as Create, Manage and System", () => {
    const entries = [...need("nav").children].map((c) =>
      c.classList.contains("nav-heading") ? `# ${text(c)}` : text(c),
    );
    expect(entries).toEqual([
      "# Create",
      "Generate",
      "Storyboard",
      "Editor",
      "Cut",
      "Fusion",
      "Fairlight",
      "Live preview",
      "# Manage",
      "Library",
      "Queue",
      "Presets",
      "Deliver",
      "# System",
      "Settings",
    ]);
    const pages = [...document.querySelectorAll<HTMLElement>("#app > section.page")].map((s) => s.dataset.page).sort();
    expect(pages).toEqual([...need("nav").querySelectorAll<HTMLElement>("a")].map((a) => a.dataset.page).sort());
  });

  it("shows the clicked page, names it in the title bar and the crumb, and calls its page hook", async () => {
    const refreshLibrary = vi.fn(async () => undefined);
    const stopLivePreview = vi.fn();
    registerPageHooks({ refreshLibrary, stopLivePreview });
    navLink("library").click();
    await flush();
    expect(shown()).toEqual(["library"]);
    expect(navLink("library").getAttribute("aria-current")).toBe("page");
    expect(navLink("generate").classList.contains("on")).toBe(false);
    expect(text(need("chrome-page"))).toBe("— Library");
    expect(text(need("crumb-page"))).toBe("Library");
    expect(refreshLibrary).toHaveBeenCalledOnce();
    expect(stopLivePreview).toHaveBeenCalledOnce();
    navLink("live").click();
    expect(stopLivePreview).toHaveBeenCalledOnce();
    registerPageHooks({ refreshLibrary: async () => undefined, stopLivePreview: () => undefined });
  });

  it("opens Library from Media and the editor in colour mode from Color", async () => {
    const bar = (label: string) => [...need("pagebar").querySelectorAll("button")].find((b) => text(b) === label)!;
    const marked = () => [...need("pagebar").querySelectorAll("button.on")].map(text);
    bar("Media").click();
    await flush();
    expect(shown()).toEqual(["library"]);
    expect(marked()).toEqual(["Media"]);
    expect(text(need("crumb-page"))).toBe("Library");

    // The Editor stands in: it records what it was asked and shows it.
    const asked: Partial<EditorLayout>[] = [];
    useEditorLayoutApplier((wanted) => {
      asked.push(wanted);
      setEditorLayout({ mode: wanted.mode ?? "edit", scopes: false });
    });
    bar("Color").click();
    await flush();
    expect(asked).toEqual([{ mode: "color" }]);
    expect(shown()).toEqual(["editor"]);
    expect(navLink("editor").classList.contains("on")).toBe(true);
    expect(marked()).toEqual(["Color"]);
  });
});

describe("indicators and title bar", () => {
  it("mirrors the engine state's style on the pill", async () => {
    const pill = need("chrome-engine");
    for (const [style, state] of [
      ["busy", "busy"],
      ["off", "off"],
      ["", "ok"],
    ] as const) {
      setEngineState(style === "" ? "Ready" : "Starting", style);
      await flush();
      expect(pill.dataset.state).toBe(state);
    }
  });

  it("drags on the first move, maximises on a double click and asks the window to close", async () => {
    const bar = need("chrome");
    const title = bar.querySelector(".chrome-title")!;
    title.dispatchEvent(new PointerEvent("pointerdown", { button: 0, bubbles: true }));
    title.dispatchEvent(new PointerEvent("pointermove", { buttons: 1, bubbles: true }));
    title.dispatchEvent(new PointerEvent("pointermove", { buttons: 1, bubbles: true }));
    title.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    need("win-close").dispatchEvent(new PointerEvent("pointerdown", { button: 0, bubbles: true }));
    need("win-close").dispatchEvent(new PointerEvent("pointermove", { buttons: 1, bubbles: true }));
    need("win-close").click();
    need("win-min").click();
    await flush();
    expect(host.windowOps).toEqual(["startDragging", "toggleMaximize", "close", "minimize"]);
  });
});

describe("page markup", () => {
  it("declares a content policy that runs only the app's own files and loads media only from loopback", () => {
    const html = readFileSync(join(process.cwd(), "web", "index.html"), "utf8");
    const policy =
      new DOMParser()
        .parseFromString(html, "text/html")
        .querySelector('meta[http-equiv="Content-Security-Policy"]')
        ?.getAttribute("content") ?? "";
    const directives: Record<string, string[]> = Object.fromEntries(
      policy
        .split(";")
        .map((d) => d.trim().split(/\s+/))
        .map(([name, ...values]) => [name, values]),
    );
    const allowed = new Set(["'self'", "zorv:", "data:", "blob:", "http://127.0.0.1:*", "'none'"]);
    expect(
      Object.values(directives)
        .flat()
        .filter((source) => !allowed.has(source)),
    ).toEqual([]);
    expect(directives["script-src"]).toEqual(["'self'", "zorv:"]);
    expect(directives["media-src"]).toEqual(["'self'", "zorv:", "data:", "blob:", "http://127.0.0.1:*"]);
    expect(directives["object-src"]).toEqual(["'none'"]);
  });
});

describe("presets search", () => {
  it("hides cards whose text lacks the trimmed query, whatever the case", () => {
    const cards = ["LTX Image to Video", "Flux <b>Portrait</b>", "Wan 2.2 Clip"].map((t) =>
      Object.assign(document.createElement("div"), { textContent: t }),
    );
    filterCards(cards, "  video ");
    expect(cards.map((c) => c.hidden)).toEqual([false, true, true]);
    filterCards(cards, "");
    expect(cards.map((c) => c.hidden)).toEqual([false, false, false]);
  });
});
