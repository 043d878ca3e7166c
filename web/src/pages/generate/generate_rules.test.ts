import { describe, expect, it } from "vitest";
import type { UiNode } from "../../engines/comfy/types";
import { makeNativePresets } from "../../presets/native_presets";
import type { PresetsConfig } from "../../presets/presets_config";
import type { ExposedControl, Preset, PresetFields } from "../../presets/preset_types";
import { controlValueFromText } from "./advanced_values";
import { modeForModel, modeForSource } from "./engine_controls";
import { tileName } from "./extra_inputs";
import { paintCanvasSize } from "../../ui/mask_geometry";
import { isVideoFile } from "../../core/video_file";
import { presetMode } from "../../presets/preset_mode";
import { modeCounts } from "./modes";
import { groupedByFolder } from "./preset_picker";
import { cardCheckText, cardSummary, presetDescription, runMetaParts } from "../../presets/preset_texts";
import { quickPresetNames, quickPresets } from "./quick_presets";
import { promptHasTerm, randomCinematic, SHOT_GROUPS, toggledPrompt, withoutShotTerms } from "./shot_terms";

const node = (id: number, title = ""): UiNode => ({ id, type: "LoadImage", title });

function preset(name: string, f: Partial<PresetFields> = {}, folder = "Image", rel = `01 Image/${name}`): Preset {
  const fields: PresetFields = {
    images: [],
    videos: [],
    promptName: "text",
    size: [],
    sizeDrivers: [],
    frames: [],
    seeds: [],
    family: "other",
    still: true,
    fps: 24,
    frameStep: 8,
    baseW: 0,
    baseH: 0,
    ...f,
  };
  return {
    id: rel,
    folder,
    name,
    label: name.replace(/\.json$/, ""),
    rel,
    raw: {},
    workflow: { nodes: [], links: [] },
    pending: [],
    fields,
    sizes: {},
    controls: [],
    negatives: [],
  };
}

const image = { images: [node(1)], image: node(1) };
const clip = { videos: [node(2)], video: node(2), still: false };

describe("modes", () => {
  it.each([
    ["a still without an input", {}, "Text to Image"],
    ["a still from an image", image, "Image to Image"],
    ["a clip without an input", { still: false }, "Text to Video"],
    ["a clip from an image", { ...image, still: false }, "Image to Video"],
    ["a video input, whatever else", { ...image, ...clip, still: true }, "Video to Video"],
  ])("%s is %s", (_, f, mode) => {
    expect(presetMode(preset("x.json", f))).toBe(mode);
  });

  it("counts the built-in presets one per mode and none for Video to Video", () => {
    const list: Preset[] = [];
    makeNativePresets(list, {});
    expect(modeCounts(list)).toEqual({
      "Text to Image": 1,
      "Image to Image": 1,
      "Text to Video": 1,
      "Image to Video": 1,
      "Video to Video": 0,
    });
  });
});

describe("quick presets", () => {
  const a = preset("A.json", image);
  const b = preset("B_MAIN.json", image);
  const v = preset("Clip.json", { still: false });
  const list = [a, b, v];

  it("takes the file's own list whole, and from it only existing presets of the mode", () => {
    const config: PresetsConfig = { quick: { "Image to Image": ["B_MAIN.json", "gone.json", "Clip.json", "A.json"] } };
    expect(quickPresetNames("Image to Image", list, config)).toEqual([
      "B_MAIN.json",
      "gone.json",
      "Clip.json",
      "A.json",
    ]);
    expect(quickPresets("Image to Image", list, config)).toEqual([b, a]);
  });

  it("falls back to the featured lists, images for image modes and the others for video", () => {
    const config: PresetsConfig = { featured: ["Clip.json", "A.json"], featuredImage: ["A.json", "Clip.json"] };
    expect(quickPresetNames("Image to Image", list, config)).toEqual(["A.json"]);
    expect(quickPresetNames("Text to Video", list, config)).toEqual(["Clip.json"]);
    expect(quickPresetNames("Text to Image", list, {})).toEqual([]);
  });

  it("groups the list by configured folder rank, then label", () => {
    const z = preset("Zed.json", {}, "Video", "02 Video/Zed.json");
    const m = preset("Mid.json", {}, "Image", "01 Image/Mid.json");
    const loose = preset("Any.json", {}, "Extra", "Extra/Any.json");
    const groups = groupedByFolder([loose, z, a, m], { folders: ["01 Image", "02 Video"] });
    expect(groups.map((g) => [g.folder, g.presets.map((p) => p.name)])).toEqual([
      ["Image", ["A.json", "Mid.json"]],
      ["Video", ["Zed.json"]],
      ["Extra", ["Any.json"]],
    ]);
  });
});

describe("shot terms", () => {
  it.each([
    ["off: every equal part in any case goes", "A street, Close-Up ,rain,  close-up", "A street, rain"],
    ["off: empty parts are dropped", "close-up,, rain, ", "rain"],
    ["on: a trailing comma and blank go first", "A street, ", "A street, close-up"],
    ["on: an empty prompt takes the term alone", "", "close-up"],
    [
      "on: a longer part holding the term does not count",
      "extreme close-up of a face",
      "extreme close-up of a face, close-up",
    ],
  ])("%s", (_, before, after) => {
    expect(toggledPrompt(before, "close-up")).toBe(after);
  });

  it("counts a term only as a whole comma part", () => {
    expect(promptHasTerm("a night market at dusk", "night")).toBe(false);
    expect(promptHasTerm("a market,  NIGHT ", "night")).toBe(true);
  });

  it("Random cinematic leaves exactly one term of each group, the old ones removed first", () => {
    const out = randomCinematic("a harbour, dusk, slow motion", () => 0.99);
    for (const g of SHOT_GROUPS) expect(g.terms.filter((t) => promptHasTerm(out, t))).toEqual([g.terms.at(-1)]);
    expect(out.startsWith("a harbour, ")).toBe(true);
    expect(withoutShotTerms(out)).toBe("a harbour");
  });
});

describe("descriptions", () => {
  const ltx = preset("Clip.json", {
    still: false,
    family: "ltx",
    baseW: 768,
    baseH: 512,
    frames: [{ node: node(3), name: "length", unit: "frames" }],
  });
  ltx.sizes = { "16:9": [1024, 576] };

  it("run summary: chosen size and frames, else what the workflow saved", () => {
    expect(runMetaParts(ltx, "16:9", "5 s")).toEqual(["1024×576", "121 frames, 24 fps"]);
    expect(runMetaParts(ltx, "Default", "Default")).toEqual(["768×512 as saved", "length as saved"]);
    expect(runMetaParts(preset("x.json"), "9:16", "Default")).toEqual(["length as saved"]);
  });

  it("picker line and card summary", () => {
    expect(presetDescription(ltx)).toBe("ltx 768×512, text to video");
    expect(presetDescription(preset("x.json"))).toBe("text to image");
    expect(cardSummary({ ...ltx, fields: { ...ltx.fields, film: node(9) } })).toBe(
      "text to video, ltx, 768×512, length, film look",
    );
  });

  it("card check: one problem without an s, at most four issues", () => {
    const issue = (n: number) => ({ node: `N${n}`, problem: "node type not installed" });
    expect(cardCheckText([])).toBe("Requirements checked");
    expect(cardCheckText([issue(1)])).toBe("1 problem\nN1: node type not installed");
    expect(cardCheckText([1, 2, 3, 4, 5].map(issue)).split("\n")).toHaveLength(5);
  });
});

describe("field values", () => {
  it("a chosen control keeps its option's type", () => {
    const c = (kind: ExposedControl["kind"], options?: unknown[]): ExposedControl => ({
      key: "3:x",
      nodeId: 3,
      name: "x",
      label: "K",
      kind,
      options,
      value: 1,
    });
    expect(controlValueFromText(c("bool"), "false")).toBe(false);
    expect(controlValueFromText(c("combo", [512, 768]), "768")).toBe(768);
    expect(controlValueFromText(c("combo", ["euler"]), "euler")).toBe("euler");
  });
});

describe("engine choices", () => {
  it.each([
    ["cloud", "flux3-klein", "Image to Video", "Text to Image"],
    ["cloud", "flux3-klein", "Text to Image", null],
    ["ltx", "flux3-klein", "Image to Image", "Text to Video"],
    ["native", "wan-2.2", "Text to Image", "Text to Video"],
    ["native", "flux3-klein", "Image to Video", "Text to Image"],
    ["native", "z-image-turbo", "Image to Image", null],
    ["local", "wan-2.2", "Video to Video", null],
  ])("source %s with %s in %s moves to %s", (source, model, mode, next) => {
    expect(modeForSource(source, model, mode as never)).toBe(next);
  });

  it.each([
    ["wan-2.2", "Text to Image", "Text to Video"],
    ["ltx-2.5", "Image to Video", null],
    ["z-image-turbo", "Image to Image", "Text to Image"],
    ["flux3-klein", "Image to Image", null],
    ["qwen-image", "Text to Video", "Text to Image"],
  ])("model %s in %s moves to %s", (model, mode, next) => {
    expect(modeForModel(model, mode as never)).toBe(next);
  });
});

describe("sources and tiles", () => {
  it.each([
    ["clip.MKV", "", true],
    ["a.png", "video/mp4", true],
    ["a.mov.png", "image/png", false],
    ["x", "", false],
  ])("%s of type %j is a video: %s", (name, type, video) => {
    expect(isVideoFile({ name, type })).toBe(video);
  });

  it.each([
    ["Reference - style", "Reference"],
    ["Mask: PNG with alpha", "Mask"],
    ["Second — frame", "Second"],
    ["", "Image"],
  ])("tile of %j is named %j", (title, name) => {
    expect(tileName({ title, type: "LoadImage" })).toBe(name);
  });

  it("paints a 4000 × 3000 picture on 827 × 620 and a small one at its own size", () => {
    expect(paintCanvasSize(4000, 3000)).toEqual([827, 620]);
    expect(paintCanvasSize(640, 480)).toEqual([640, 480]);
  });
});
