// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { reloadLibrary } from "../../core/library_state";
import { useStorage } from "../../core/storage";
import { setOutputRoot } from "../../engines/comfy/output_url";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { assetUrl, setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { need } from "../../ui/el";
import { wireGeneratePage } from "./wire_generate";
import { setPresetsConfig } from "../../presets/presets_config";

const entry = (name: string, subfolder = "") => ({ name, subfolder, modified: 0, size: 1 });
const tiles = () => [...need("recent").querySelectorAll<HTMLElement>(".recent-tile")];
const options = (id: string) =>
  [...need<HTMLSelectElement>(id).querySelectorAll("option")].map((o) => [o.value, o.textContent]);
let listing: unknown[] = [];
let host: FakeHost;

beforeEach(() => {
  useStorage({ getItem: () => null, setItem: () => undefined });
  host = new FakeHost()
    .on("applog", () => null)
    .on("library", () => listing)
    .on("thumb", ({ path }) =>
      String(path).endsWith("broken.mp4") ? Promise.reject("no frame") : `${String(path)}.jpg`,
    );
  setHostTransport(host);
  loadPageMarkup();
  setPresetsConfig({});
  setOutputRoot("/out");
  wireGeneratePage();
});

afterEach(() => {
  useStorage(null);
  setHostTransport(null);
});

describe("recent renders", () => {
  it("shows the eight newest with their thumbnails, and a note when there are none", async () => {
    listing = Array.from({ length: 10 }, (_, i) => entry(`r${i}.png`, i === 1 ? "projects/Trip" : ""));
    listing[2] = entry("broken.mp4");
    await reloadLibrary();
    await new Promise((r) => setTimeout(r, 0));
    expect(tiles().map((t) => t.getAttribute("aria-label"))).toEqual([
      "Show r0.png",
      "Show r1.png",
      "Show broken.mp4",
      ...[3, 4, 5, 6, 7].map((i) => `Show r${i}.png`),
    ]);
    expect(host.calls.filter((c) => c.name === "thumb")).toHaveLength(8);
    expect(tiles()[1]!.querySelector("img")!.hidden).toBe(false);
    expect(tiles()[2]!.querySelector("img")!.hidden).toBe(true);

    tiles()[1]!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }));
    expect(need<HTMLImageElement>("out-image").src).toBe(assetUrl("/out/projects/Trip/r1.png"));
    expect(need("result-tag").textContent).toBe("Result · r1.png");
    expect(tiles().map((t) => t.classList.contains("current"))).toEqual([false, true, ...Array(6).fill(false)]);
    await reloadLibrary();
    expect(tiles()[1]!.classList.contains("current")).toBe(true);

    listing = [];
    await reloadLibrary();
    expect(need("recent").textContent).toBe("Renders appear here.");
  });

  it("shows a 3D model as the cube tile and never asks for its thumbnail", async () => {
    listing = [entry("ship.glb"), entry("r0.png")];
    await reloadLibrary();
    await new Promise((r) => setTimeout(r, 0));
    expect(tiles().map((t) => t.classList.contains("model"))).toEqual([true, false]);
    const asked = host.calls.filter((c) => c.name === "thumb").map((c) => c.args.path);
    expect(asked).toContain("/out/r0.png");
    expect(asked).not.toContain("/out/ship.glb");
  });
});

describe("project lists", () => {
  it("offers each project folder, keeps a filter choice that still exists and falls back otherwise", async () => {
    listing = [entry("a.png", "projects/Big_Day"), entry("b.png", "projects/Trip/shots"), entry("c.png")];
    need<HTMLInputElement>("project").value = " Zoo trip! ";
    await reloadLibrary();
    expect(options("project-list").map(([v]) => v)).toEqual(["Big_Day", "Trip", "Zoo_trip"]);
    expect(options("lib-project")).toEqual([
      ["", "All projects"],
      ["Big_Day", "Big Day"],
      ["Trip", "Trip"],
      ["Zoo_trip", "Zoo trip"],
    ]);

    const filter = need<HTMLSelectElement>("lib-project");
    const changes: string[] = [];
    filter.addEventListener("change", () => changes.push(filter.value));
    filter.value = "Trip";
    await reloadLibrary();
    expect([filter.value, changes]).toEqual(["Trip", []]);
    listing = [entry("a.png", "projects/Big_Day")];
    await reloadLibrary();
    expect([filter.value, changes]).toEqual(["", [""]]);
  });
});
