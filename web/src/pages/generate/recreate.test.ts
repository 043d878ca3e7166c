// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useStorage } from "../../core/storage";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { makeNativePresets } from "../../presets/native_presets";
import { presetList } from "../../presets/preset_list";
import { presetOverrides } from "../../presets/preset_overrides";
import type { RecipeSidecar } from "../../jobs/recipe_sidecar";
import { need } from "../../ui/el";
import { closeLightbox, openLightbox, wireLightbox } from "../library/lightbox";
import { fillFormatLengthFilm } from "./output_lists";
import { selectPreset } from "./select_preset";
import { wireGeneratePage } from "./wire_generate";
import { setPresetsConfig, presetsConfig } from "../../presets/presets_config";
import { currentPreset } from "../../presets/current_preset";
import { wireLightboxRecipe } from "../library/lightbox_recipe";

const FILM = "Cinema / Kodak Vision3 500T";
const flush = async () => {
  for (let i = 0; i < 4; i++) await new Promise((r) => setTimeout(r, 0));
};
const value = (id: string) => need<HTMLSelectElement | HTMLTextAreaElement | HTMLInputElement>(id).value;

function recipe(over: Partial<RecipeSidecar> = {}): RecipeSidecar {
  return {
    app: "Tolvane 2.0.0-alpha.3",
    created: "2026-01-31T09:05:07.042Z",
    provider: "native",
    cloudModel: "ltx-2-5-pro",
    cloudDuration: 10,
    preset: { id: "native:Image to Image", label: "Image to Image", file: "native:Image to Image" },
    prompt: "a <b>lighthouse</b> & sea",
    negatives: {},
    format: "16:9",
    length: "Default",
    film: FILM,
    seed: 0,
    values: { "1:steps": 8 },
    source: "harbour.png",
    project: "Big Day",
    elapsed: 75,
    ...over,
  };
}

let host: FakeHost;
let sidecars: Map<string, unknown>;

beforeEach(() => {
  const stored = new Map<string, string>();
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  sidecars = new Map();
  host = new FakeHost().on("applog", () => null).on("read_sidecar", ({ path }) => sidecars.get(path) ?? null);
  setHostTransport(host);
  loadPageMarkup();
  setPresetsConfig({ films: [FILM] });
  makeNativePresets(presetList, presetsConfig());
  wireGeneratePage();
  wireLightbox(() => undefined);
  wireLightboxRecipe();
  fillFormatLengthFilm(presetsConfig());
  selectPreset(presetList[0]!);
});

afterEach(() => {
  // The lightbox holds the keyboard while open; the next test's page is a fresh one.
  closeLightbox();
  useStorage(null);
  setHostTransport(null);
});

const open = (path: string) => openLightbox(`http://x/${path}`, path.split("/").pop()!, path);

describe("the recipe line", () => {
  it.each([
    [recipe(), "Image to Image · seed 0 · 16:9 · Default · Kodak Vision3 500T · 01:15 · source harbour.png"],
    [recipe({ seed: null, film: "", elapsed: 0, source: null }), "Image to Image · seed ? · 16:9 · Default"],
  ])("reads the recipe in one line with the prompt below", async (r, line) => {
    sidecars.set("/o/a.png", JSON.stringify(r));
    open("/o/a.png");
    await flush();
    const box = need("lb-recipe");
    expect(box.hidden).toBe(false);
    expect(need("lb-recreate").hidden).toBe(false);
    expect(box.querySelector("strong")?.textContent).toBe("Image to Image");
    expect(box.querySelector("b")).toBeNull();
    expect(box.textContent).toBe(`${line}a <b>lighthouse</b> & sea`);
  });

  it("never shows the recipe of the file before, whichever read answers last", async () => {
    let answerFirst: (v: unknown) => void = () => undefined;
    host.on("read_sidecar", ({ path }) =>
      path === "/o/first.png" ? new Promise((r) => (answerFirst = r)) : JSON.stringify(recipe({ prompt: "second" })),
    );
    open("/o/first.png");
    open("/o/second.png");
    await flush();
    answerFirst(JSON.stringify(recipe({ prompt: "first" })));
    await flush();
    expect(need("lb-recipe").textContent).toMatch(/second$/);

    host.on("read_sidecar", () => "{not json");
    open("/o/third.png");
    await flush();
    expect([need("lb-recipe").hidden, need("lb-recreate").hidden]).toEqual([true, true]);
  });

  it("says why a recipe that is there could not be read, and offers no Recreate", async () => {
    const reason = "The recipe beside this file cannot be read: a.png.zorv.json is too large";
    host.on("read_sidecar", () => Promise.reject(new Error(reason)));
    open("/o/a.png");
    await flush();
    expect([need("lb-recipe").hidden, need("lb-recipe").textContent, need("lb-recreate").hidden]).toEqual([
      false,
      reason,
      true,
    ]);
  });
});

describe("Recreate", () => {
  it("puts the render's preset, prompt, choices, seed, source and project back on the Generate page", async () => {
    sidecars.set("/o/a.png", JSON.stringify(recipe()));
    open("/o/a.png");
    await flush();
    need("lb-recreate").click();
    await flush();
    const preset = currentPreset()!;
    expect(preset.id).toBe("native:Image to Image");
    expect([value("prompt"), value("format"), value("film")]).toEqual(["a <b>lighthouse</b> & sea", "16:9", FILM]);
    expect(presetOverrides(preset)).toMatchObject({ seedMode: "fixed", seed: 0, values: { "1:steps": 8 } });
    expect([value("generation-source"), value("cloud-video-model"), value("cloud-video-seconds")]).toEqual([
      "native",
      "ltx-2-5-pro",
      "10",
    ]);
    expect(value("project")).toBe("Big Day");
    expect(need("lightbox").hidden).toBe(true);
    expect(need("error").textContent).toBe(
      "Settings restored with the same seed. Drop the original source image (harbour.png) and press Generate.",
    );
  });

  it("takes a render without a seed as random, and says when its preset is gone", async () => {
    sidecars.set("/o/a.png", JSON.stringify(recipe({ seed: null, provider: undefined, project: "" })));
    need<HTMLInputElement>("project").value = "Mine";
    open("/o/a.png");
    await flush();
    need("lb-recreate").click();
    await flush();
    expect(presetOverrides(currentPreset()!).seedMode).toBe("random");
    expect([value("generation-source"), value("project")]).toEqual(["local", "Mine"]);

    sidecars.set("/o/b.png", JSON.stringify(recipe({ preset: { id: "x", label: "Gone", file: "gone.json" } })));
    open("/o/b.png");
    await flush();
    need("lb-recreate").click();
    await flush();
    expect(need("lightbox").hidden).toBe(false);
    expect(need("lb-name").textContent).toBe("That preset is no longer installed.");
  });
});
