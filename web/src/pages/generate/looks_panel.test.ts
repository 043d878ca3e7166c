// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageHooks } from "../../core/page_hooks";
import { useStorage } from "../../core/storage";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { makeNativePresets } from "../../presets/native_presets";
import { presetList } from "../../presets/preset_list";
import { presetOverrides } from "../../presets/preset_overrides";
import { loadLooks, type Look } from "../../recipes/looks";
import { need } from "../../ui/el";
import { applyLook } from "./looks_panel";
import { fillFormatLengthFilm } from "./output_lists";
import { selectPreset } from "./select_preset";
import { wireGeneratePage } from "./wire_generate";
import { setPresetsConfig, presetsConfig } from "../../presets/presets_config";
import { currentPreset } from "../../presets/current_preset";

const stored = new Map<string, string>();
const flush = () => new Promise((r) => setTimeout(r, 0));
const value = (id: string) => need<HTMLSelectElement | HTMLTextAreaElement>(id).value;
const choose = (id: string, v: string) => {
  need<HTMLSelectElement | HTMLTextAreaElement>(id).value = v;
  need(id).dispatchEvent(new Event("change"));
};
const lookNames = () => [...need<HTMLSelectElement>("looks").options].map((o) => o.textContent);
const FILM = "Cinema / Kodak Vision3 500T";

function look(over: Partial<Look> = {}): Look {
  return {
    name: "Dusk",
    presetId: "native:Text to Video",
    prompt: "waves at dusk",
    format: "9:16",
    length: "5 s",
    film: FILM,
    ov: { seedMode: "fixed", seed: 9, values: {}, negatives: {} },
    ...over,
  };
}

beforeEach(() => {
  stored.clear();
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  setHostTransport(new FakeHost().on("applog", () => null));
  loadPageMarkup();
  setPresetsConfig({ films: [FILM], defaultPrompt: "the default" });
  makeNativePresets(presetList, presetsConfig());
  wireGeneratePage();
  fillFormatLengthFilm(presetsConfig());
  selectPreset(presetList[0]!);
});

afterEach(() => {
  useStorage(null);
  setHostTransport(null);
  vi.restoreAllMocks();
});

describe("My looks", () => {
  it("saves the current controls under a name, replaces a look of that name and keeps the list sorted", async () => {
    await flush();
    need<HTMLTextAreaElement>("prompt").value = "  a lighthouse ";
    choose("format", "16:9");
    presetOverrides(presetList[0]!).seed = 5;
    const ask = vi.fn<(message?: string, text?: string) => string | null>();
    window.prompt = ask;
    ask.mockReturnValueOnce(" Zebra ").mockReturnValueOnce("Apple");
    need("look-save").click();
    expect(ask).toHaveBeenLastCalledWith("Name this look", "Text to Image look");
    need("look-save").click();
    expect(lookNames()).toEqual(["Choose a saved look", "Apple", "Zebra"]);
    expect(value("looks")).toBe("Apple");

    choose("format", "1:1");
    ask.mockReturnValueOnce("Zebra");
    need("look-save").click();
    expect(ask).toHaveBeenLastCalledWith("Name this look", "Apple");
    const looks = loadLooks();
    expect(looks.map((l) => [l.name, l.format])).toEqual([
      ["Apple", "16:9"],
      ["Zebra", "1:1"],
    ]);
    expect(looks[1]).toMatchObject({ presetId: "native:Text to Image", prompt: "  a lighthouse ", ov: { seed: 5 } });

    ask.mockReturnValueOnce("   ").mockReturnValueOnce(null);
    need("look-save").click();
    need("look-save").click();
    expect(loadLooks()).toHaveLength(2);
  });

  it("applies a look: its preset, overrides, then its prompt over the preset's own", async () => {
    stored.set("zorv.tol.looks", JSON.stringify([look(), { name: "broken" }]));
    await pageHooks.fillPresetLists();
    expect(lookNames()).toEqual(["Choose a saved look", "Dusk"]);
    need<HTMLTextAreaElement>("prompt").value = "";
    choose("looks", "Dusk");
    await flush();
    await flush();
    expect(currentPreset()?.id).toBe("native:Text to Video");
    expect([value("prompt"), value("format"), value("length"), value("film")]).toEqual([
      "waves at dusk",
      "9:16",
      "5 s",
      FILM,
    ]);
    expect(presetOverrides(currentPreset()!)).toEqual(look().ov);
    expect(JSON.parse(stored.get("zorv.tol.ov.native:Text to Video")!)).toEqual(look().ov);
  });

  it("leaves a choice the lists no longer offer, and names a look whose preset is gone", async () => {
    choose("format", "16:9");
    choose("film", FILM);
    await applyLook(look({ format: "3:2", film: "Cinema / Gone" }));
    expect([value("format"), value("length"), value("film")]).toEqual(["16:9", "5 s", FILM]);
    await applyLook(look({ name: "Old", presetId: "01 Video/Removed.json" }));
    expect(need("error").hidden).toBe(false);
    expect(need("error").textContent).toBe('The preset for "Old" is no longer installed.');
  });

  it("deletes the chosen look after asking", async () => {
    stored.set("zorv.tol.looks", JSON.stringify([look({ name: "A" }), look({ name: "B" })]));
    await pageHooks.fillPresetLists();
    need<HTMLSelectElement>("looks").value = "B";
    const ask = vi.fn<(message?: string) => boolean>().mockReturnValueOnce(false).mockReturnValueOnce(true);
    window.confirm = ask;
    need("look-del").click();
    expect(loadLooks()).toHaveLength(2);
    need("look-del").click();
    expect(ask).toHaveBeenLastCalledWith('Delete the look "B"?');
    expect(loadLooks().map((l) => l.name)).toEqual(["A"]);
    expect([lookNames(), value("looks")]).toEqual([["Choose a saved look", "A"], ""]);
  });
});
