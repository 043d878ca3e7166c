// @vitest-environment happy-dom
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { registerPageHooks } from "../core/page_hooks";
import { reviewBeforeExport } from "../dialogs/review_dialog";
import { useStorage } from "../core/storage";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { wireEditorPage } from "../pages/editor/wire_editor";
import { wireOpenFolder } from "../pages/generate/open_folder";
import { wireGeneratePage } from "../pages/generate/wire_generate";
import { engineModels, setEngineModels } from "../presets/generate_choices";
import { makeNativePresets } from "../presets/native_presets";
import { presetList } from "../presets/preset_list";
import { need } from "../ui/el";
import { shortcutList } from "./action_labels";
import { assembleFrame } from "./assemble";
import { navLinks, shownPage } from "./navigation";
import { filterCommands, type PaletteCommand } from "./command_palette";
import { paletteCommands } from "./palette_commands";
import { loadPageMarkup } from "./page_markup.test_support";
import { sidebarState, storedSidebar } from "./side_bar";
import { shortcutFor } from "./studio_actions";
import { savedWorkspaces } from "./workspaces";

const stored = new Map<string, string>();
const host = new FakeHost();
const flush = () => new Promise((r) => setTimeout(r, 0));
const text = (e: Element | null) => (e?.textContent ?? "").trim();
// As the keyboard does: to the focused element.
const key = (k: string, init: KeyboardEventInit = {}, target?: EventTarget) => {
  const e = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init });
  (target ?? document.activeElement ?? document.body).dispatchEvent(e);
  return e;
};
const choose = (id: string, value: string) => {
  const list = need<HTMLSelectElement>(id);
  list.value = value;
  list.dispatchEvent(new Event("change", { bubbles: true }));
};

beforeAll(() => {
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  setHostTransport(host.on("native_get", () => Promise.reject(new Error("engine not running"))));
  loadPageMarkup();
  assembleFrame();
  makeNativePresets(presetList, {});
  wireGeneratePage();
  wireOpenFolder();
  wireEditorPage();
  need("app").hidden = false;
});

afterAll(() => {
  useStorage(null);
  setHostTransport(null);
});

beforeEach(() => {
  stored.clear();
  document.querySelector<HTMLElement>('#nav a[data-page="generate"]')!.click();
});

describe("command palette", () => {
  const titles = (list: PaletteCommand[]) => list.map((c) => c.title);
  const palette = () => need("palette");
  const input = () => need<HTMLInputElement>("palette-input");
  const typeQuery = (q: string) => {
    input().value = q;
    input().dispatchEvent(new Event("input"));
  };
  const items = () => [...need("palette-list").children].map((li) => li.querySelector(".pal-title")!.textContent);

  it("offers the pages, the modes that have a preset, the models and the tools, and keeps those holding every fragment", () => {
    const all = paletteCommands();
    const pages = navLinks().map((link) => `Go to ${text(link)}`);
    const models = engineModels().map((m) => `Model: ${m.name}`);
    const tools = ["Generate now", "Open output folder", "Interface: Simple", "Interface: Pro"];
    const qualities = ["Quality: Draft", "Quality: Fast", "Quality: Best"];
    expect([pages.length, models.length]).not.toContain(0);
    expect(titles(all)).toEqual(expect.arrayContaining([...pages, ...models, ...qualities, ...tools]));
    expect(new Set(titles(all)).size).toBe(all.length);
    for (const command of all) expect(filterCommands(all, command.title)).toContain(command);
    expect(filterCommands([...all, ...all], "")).toHaveLength(30);
    // The built-in presets make no video-to-video.
    expect(titles(filterCommands(all, "mode:"))).toEqual([
      "Mode: Text to Image",
      "Mode: Image to Image",
      "Mode: Text to Video",
      "Mode: Image to Video",
    ]);
    expect(titles(filterCommands(all, "mo fl"))).toEqual(["Model: FLUX 3 Klein"]);
    expect(titles(filterCommands(all, " GO   lib "))).toEqual(["Go to Library"]);
    expect(titles(filterCommands(all, "interface"))).toEqual(["Interface: Simple", "Interface: Pro"]);
  });

  it("opens and closes with Ctrl+K, runs the chosen command with Enter and closes on Escape", () => {
    const e = key("k", { ctrlKey: true });
    expect(e.defaultPrevented).toBe(true);
    expect(palette().hidden).toBe(false);
    expect(document.activeElement).toBe(input());
    key("k", { metaKey: true });
    expect(palette().hidden).toBe(true);

    key("k", { ctrlKey: true });
    typeQuery("go");
    key("ArrowDown", {}, input());
    key("ArrowDown", {}, input());
    key("ArrowUp", {}, input());
    expect(input().getAttribute("aria-activedescendant")).toBe("pal-1");
    expect(items()[1]).toBe("Go to Storyboard");
    key("Enter", {}, input());
    expect(palette().hidden).toBe(true);
    expect(shownPage()).toBe("storyboard");

    key("k", { ctrlKey: true });
    typeQuery("nothing matches this");
    expect(items()).toEqual([]);
    key("Enter", {}, input());
    expect(palette().hidden).toBe(false);
    expect(shownPage()).toBe("storyboard");
    key("Escape", {}, input());
    expect(palette().hidden).toBe(true);
  });

  it("runs Open output folder through the page that owns it", async () => {
    key("k", { ctrlKey: true });
    typeQuery("output folder");
    key("Enter", {}, input());
    await flush();
    expect(host.calls.filter((c) => c.name === "open_output_folder")).toHaveLength(1);
  });

  it("draws page text as text, and a command chosen by the mouse sets the model", () => {
    const option = need<HTMLSelectElement>("native-model").options[1]!;
    const before = engineModels();
    setEngineModels([{ value: option.value, name: "<img src=x> Trap" }]);
    choose("generation-source", "cloud");
    key("k", { ctrlKey: true });
    typeQuery("trap");
    expect(need("palette-list").querySelector("img")).toBeNull();
    expect(items()).toEqual(["Model: <img src=x> Trap"]);
    need("palette-list").firstElementChild!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(palette().hidden).toBe(true);
    expect(need<HTMLSelectElement>("native-model").value).toBe(option.value);
    expect(need<HTMLSelectElement>("generation-source").value).toBe("native");
    setEngineModels(before);
  });
});

describe("shortcuts", () => {
  it.each([
    ["K", { ctrlKey: true, shiftKey: true }, "palette"],
    ["k", { metaKey: true }, "palette"],
    ["3", { metaKey: true }, "page:library"],
    ["8", { ctrlKey: true }, null],
    ["Enter", { metaKey: true }, null],
    ["Enter", {}, null],
    ["\\", { metaKey: true }, null],
  ])("takes %s %o as %s", (k, init, name) => {
    expect(shortcutFor(new KeyboardEvent("keydown", { key: k, ...init }))?.name ?? null).toBe(name);
  });

  it("shows each shortcut on the buttons, in the foot and in a list as the action table names it", () => {
    expect(need("generate").title).toBe("Generate now (Ctrl+Enter)");
    expect(text(need("generate").querySelector(".keys"))).toBe("Ctrl↵");
    expect(need("chrome-palette").title).toBe("Command palette (Ctrl+K)");
    expect([...need("chrome-foot").querySelectorAll(".hint")].map(text)).toEqual(["Ctrl↵ Generate", "CtrlK Commands"]);
    const list = document.createElement("p");
    list.append(...shortcutList(["generate", "page"]));
    expect(list.textContent).toBe("Ctrl+Enter generate · Ctrl+1…7 switch page");
  });

  it("switches pages with Ctrl+1 to Ctrl+7 in their order", () => {
    const pages = ["1", "2", "3", "4", "5", "6", "7"].map((n) => {
      key(n, { ctrlKey: true });
      return shownPage();
    });
    expect(pages).toEqual(["generate", "storyboard", "library", "queue", "presets", "settings", "live"]);
  });

  it("queues through the Generate page's one handler on Ctrl+Enter, once per press", () => {
    const generateNow = vi.fn();
    registerPageHooks({ generateNow });
    expect(key("Enter", { ctrlKey: true }).defaultPrevented).toBe(true);
    expect(generateNow).toHaveBeenCalledOnce();
    registerPageHooks({ generateNow: () => undefined });
  });

  it("leaves every key but the palette's own to an open modal, which Escape closes wherever the focus is", async () => {
    const generateNow = vi.fn();
    registerPageHooks({ generateNow });
    const answer = reviewBeforeExport("this timeline");
    const inDialog = document.activeElement;
    expect(inDialog?.closest("[role=dialog]")).not.toBeNull();
    key("3", { ctrlKey: true }, inDialog!);
    key("Enter", { ctrlKey: true }, inDialog!);
    key("k", { ctrlKey: true }, inDialog!);
    key("\\", { ctrlKey: true }, inDialog!);
    expect([shownPage(), need("palette").hidden, sidebarState().collapsed]).toEqual(["generate", true, false]);
    expect(generateNow).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(inDialog);
    // The focus dropped on the page (a click on the backdrop): Escape still closes the dialog.
    (inDialog as HTMLElement).blur();
    expect(key("Escape").defaultPrevented).toBe(true);
    expect(await answer).toBeNull();
    expect(key("Escape").defaultPrevented).toBe(false);
    key("3", { ctrlKey: true });
    expect(shownPage()).toBe("library");
    registerPageHooks({ generateNow: () => undefined });
  });

  it("hides and shows the side bar with Ctrl+\\", () => {
    key("\\", { ctrlKey: true });
    expect(sidebarState().collapsed).toBe(true);
    expect(need("app").style.gridTemplateColumns).toBe("0px minmax(0, 1fr)");
    expect(need("side").inert).toBe(true);
    key("\\", { ctrlKey: true });
    expect(sidebarState().collapsed).toBe(false);
    expect(JSON.parse(stored.get("zorv.ws.side")!)).toEqual({ w: 0, collapsed: false });
  });
});

describe("interface level", () => {
  it("hides the tuning and batch panels under Simple and stores the level", () => {
    const button = (label: string) =>
      [...need("layout-switch").querySelectorAll<HTMLButtonElement>("button")].find((b) => text(b) === label)!;
    button("Simple").click();
    expect(document.body.classList.contains("ui-simple")).toBe(true);
    expect(button("Simple").getAttribute("aria-pressed")).toBe("true");
    expect(stored.get("zorv.layout")).toBe("simple");
    const proOnly = [...document.querySelectorAll(".controls > .pro-only")].map((p) => text(p.querySelector("h2")));
    expect(proOnly).toEqual(["04Fine tuning", "05Project & batch"]);
    expect(need("preflight").classList.contains("pro-only")).toBe(false);
    button("Pro").click();
    expect([...document.body.classList].filter((c) => c.startsWith("ui-"))).toEqual(["ui-pro"]);
  });
});

describe("side bar and workspaces", () => {
  const handle = () => need("ws-handle");
  const pointer = (type: string, clientX: number) =>
    handle().dispatchEvent(new PointerEvent(type, { clientX, button: 0, pointerId: 1, bubbles: true }));

  it("keeps a dragged width within 120 to 360 pixels and resets on a double click", () => {
    pointer("pointerdown", 200);
    pointer("pointermove", 900);
    expect(sidebarState().w).toBe(360);
    pointer("pointermove", 20);
    expect(sidebarState().w).toBe(120);
    pointer("pointermove", 250.4);
    pointer("pointerup", 250);
    pointer("pointermove", 300);
    expect(sidebarState().w).toBe(250);
    expect(need("app").style.gridTemplateColumns).toBe("250px minmax(0, 1fr)");
    handle().dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    expect(sidebarState()).toEqual({ w: 0, collapsed: false });
    expect(need("app").style.gridTemplateColumns).toBe("");
  });

  it("clamps stored widths when it reads them and ignores stored values of another shape", () => {
    stored.set("zorv.ws.side", JSON.stringify({ w: 5000, collapsed: true }));
    expect(storedSidebar()).toEqual({ w: 360, collapsed: true });
    stored.set("zorv.ws.side", JSON.stringify({ w: "wide" }));
    expect(storedSidebar()).toEqual({ w: 0, collapsed: false });
    stored.set(
      "zorv.ws.saved",
      JSON.stringify({ Wide: { page: "cut", w: 9999 }, Thin: { page: "cut", w: 3 }, Bad: 7 }),
    );
    expect([...savedWorkspaces()]).toEqual([
      ["Wide", { page: "cut", w: 360, collapsed: false }],
      ["Thin", { page: "cut", w: 120, collapsed: false }],
    ]);
    stored.set("zorv.ws.saved", "[1, 2]");
    expect(savedWorkspaces().size).toBe(0);
  });

  it("refuses a built-in name and restores a saved editor layout with its mode and scopes", async () => {
    const name = need<HTMLInputElement>("ws-name");
    const list = need<HTMLSelectElement>("ws-sel");
    name.value = " Color ";
    need("ws-save").click();
    expect([name.value, name.placeholder]).toEqual(["", "Built-in name, pick another"]);

    const bar = (mode: string) => need("pagebar").querySelector<HTMLElement>(`button[data-mode="${mode}"]`)!;
    const editor = () => [shownPage(), document.body.dataset.edmode, need("ed-scope").hidden, sidebarState().collapsed];
    // The Editor's own controls: colour mode shows the scopes, its Scopes button hides them again.
    bar("color").click();
    need("ed-scopes").click();
    name.value = "<Grade>";
    name.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(JSON.parse(stored.get("zorv.ws.saved")!)).toEqual({
      Grade: { page: "editor", w: 0, collapsed: false, mode: "color", scopes: false },
    });
    expect([list.value, name.placeholder]).toEqual(["s:Grade", "Name this layout"]);
    expect([...list.options].map((o) => o.textContent)).toEqual([
      "Pick a workspace",
      "Create",
      "Cut",
      "Edit",
      "Color",
      "Audio",
      "Deliver",
      "Grade (saved)",
    ]);

    choose("ws-sel", "b:Edit");
    expect(editor()).toEqual(["editor", "edit", true, true]);
    choose("ws-sel", "b:Color");
    expect(editor()).toEqual(["editor", "color", false, true]);
    choose("ws-sel", "b:Create");
    expect(shownPage()).toBe("generate");
    bar("edit").click();
    choose("ws-sel", "s:Grade");
    await flush();
    expect(editor()).toEqual(["editor", "color", true, false]);

    need("ws-del").click();
    expect(savedWorkspaces().size).toBe(0);
    expect(list.value).toBe("");
  });
});
