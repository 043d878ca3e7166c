import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { HAVE_FIXTURES, uiWorkflow } from "../engines/comfy/fixtures.test_support";
import { computeEnginePacks, enginePacksJson } from "./engine_packs";
import { engineLogText } from "./engine_log_text";
import { comfyGpuLine, gpuDisplayName, standaloneGpuLine } from "./gpu_display_name";
import { testLookup } from "./graph_builder.test_support";
import { initialPreset } from "./initial_preset";
import { folderHeading, loadWorkflowPresets, presetLabel } from "./load_workflow_presets";
import type { RefusedWorkflow } from "./preset_list";
import { makeNativePresets } from "./native_presets";
import type { PresetsConfig } from "./presets_config";
import type { Preset } from "./preset_types";

let host: FakeHost;
const logged = () => host.calls.filter((c) => c.name === "applog").map((c) => c.args.line);

beforeEach(() => {
  host = new FakeHost().on("applog", () => null);
  setHostTransport(host);
});
afterEach(() => setHostTransport(null));

describe("built-in standalone presets", () => {
  it("are the four modes in order, with their quick lists", () => {
    const list: Preset[] = [];
    const config: PresetsConfig = { quick: { "Image to Video": ["x.json"] } };
    makeNativePresets(list, config);
    expect(
      list.map((p) => [
        p.id,
        p.fields.still,
        !!p.fields.image,
        p.fields.family,
        p.fields.baseW,
        p.fields.baseH,
        p.fields.frames.length,
      ]),
    ).toEqual([
      ["native:Text to Image", true, false, "other", 1024, 1024, 0],
      ["native:Image to Image", true, true, "other", 1024, 1024, 0],
      ["native:Text to Video", false, false, "ltx", 768, 512, 1],
      ["native:Image to Video", false, true, "ltx", 768, 512, 1],
    ]);
    expect(list[3]).toMatchObject({
      folder: "Zorv Engine",
      name: "native:Image to Video",
      rel: "native:Image to Video",
      sizes: {},
    });
    expect(list[3]!.fields).toMatchObject({
      fps: 24,
      frameStep: 8,
      promptName: "text",
      images: [{ id: 1, type: "ZorvNative" }],
    });
    expect(list[3]!.fields.frames[0]).toMatchObject({ name: "length", unit: "frames" });
    expect(config.quick).toEqual({
      "Text to Image": ["native:Text to Image"],
      "Image to Image": ["native:Image to Image"],
      "Text to Video": ["native:Text to Video"],
      "Image to Video": ["native:Image to Video"],
    });
    expect(logged()).toEqual(["standalone boot: native presets"]);
  });

  it.each([
    ["flux3-klein", "native:Text to Image"],
    ["z-image-turbo", "native:Text to Image"],
    ["ltx-2.5", "native:Image to Video"],
    ["wan-2.2", "native:Image to Video"],
  ])("the studio opens with %s on %s", (model, name) => {
    const list: Preset[] = [];
    const config: PresetsConfig = {};
    makeNativePresets(list, config);
    expect(initialPreset(list, config, { model })?.name).toBe(name);
  });
});

describe("names", () => {
  it.each([
    ["Zorv_video_Clip_Maker.json", "video Clip Maker"],
    ["video_Zorv_Test.json", "Zorv Test"],
    ["Portrait_Relight.json", "Portrait Relight"],
    ["Named.json", "From config"],
  ])("%s is labelled %s", (file, label) => {
    expect(presetLabel(file, { "Named.json": "From config" })).toBe(label);
  });

  it.each([
    ["02  Video", "Video"],
    ["01 Image", "Image"],
    ["Image 2", "Image 2"],
  ])("folder %s is listed under %s", (folder, heading) => {
    expect(folderHeading(folder)).toBe(heading);
  });

  it.each([
    ["cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync", "RTX 4090"],
    ["CUDA:1  NVIDIA GeForce RTX 3060 Laptop GPU", "RTX 3060"],
    ["NVIDIA RTX A6000", "NVIDIA RTX A6000"],
    ["cuda:0 : cudaMallocAsync", "cuda:0 : cudaMallocAsync"],
    ["Radeon RX 7900: cuda", "Radeon RX 7900: cuda"],
  ])("GPU %s is shown as %s", (device, short) => {
    expect(gpuDisplayName(device)).toBe(short);
  });

  it("builds both GPU lines", () => {
    expect(comfyGpuLine("cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync", 25_756_696_576)).toBe("RTX 4090 · 24 GB");
    expect(comfyGpuLine(undefined, 1)).toBe("GPU");
    expect(standaloneGpuLine("RTX 4070")).toBe("RTX 4070 · Zorv Engine");
    expect(standaloneGpuLine(undefined)).toBe("GPU · Zorv Engine");
  });
});

describe.skipIf(!HAVE_FIXTURES)("workflow presets", () => {
  // Read only when the suite runs: a clone without the shared workflows still collects it.
  const files: Record<string, string> = !HAVE_FIXTURES
    ? {}
    : {
        "01 Image/default.json": JSON.stringify(uiWorkflow("default")),
        "01 Image/notes.json": JSON.stringify(uiWorkflow("nodes__note_nodes")),
        "01 Image/empty.json": JSON.stringify({ nodes: [] }),
        "01 Image/broken.json": "{",
        "02  Video/paid.json": JSON.stringify({
          nodes: [
            { id: 1, type: "PaidVideo" },
            { id: 2, type: "IdeogramV3" },
          ],
          links: [],
        }),
        "02  Video/Zorv_Nested.json": JSON.stringify(uiWorkflow("subgraphs__nested-subgraph")),
      };

  function serve(): void {
    host
      .on("list_workflows", () =>
        Object.keys(files).map((rel) => ({ folder: rel.split("/")[0], name: rel.split("/")[1], rel })),
      )
      .on("read_workflow_rel", (args) => files[args.rel]);
  }

  it("loads the usable workflows in listing order and lists and logs why others were left out", async () => {
    serve();
    const list: Preset[] = [];
    const progress: [number, number, string][] = [];
    const refused: RefusedWorkflow[] = [];
    await loadWorkflowPresets(
      list,
      { folders: ["01 Image", "02  Video"] },
      (...a) => progress.push(a),
      testLookup,
      refused,
    );
    expect(host.calls.find((c) => c.name === "list_workflows")!.args).toEqual({ folders: ["01 Image", "02  Video"] });
    expect(progress.map((p) => p.join(" "))).toEqual([
      "1 6 default.json",
      "2 6 notes.json",
      "3 6 empty.json",
      "4 6 broken.json",
      "5 6 paid.json",
      "6 6 Zorv_Nested.json",
    ]);
    expect(list.map((p) => [p.id, p.folder, p.label])).toEqual([
      ["01 Image/default.json", "Image", "default"],
      ["02  Video/Zorv_Nested.json", "Video", "Nested"],
    ]);
    expect(refused).toEqual([
      { name: "notes.json", folder: "Image", reason: "it has no prompt, picture or video input the studio can fill" },
      { name: "empty.json", folder: "Image", reason: "it holds no nodes" },
      { name: "broken.json", folder: "Image", reason: "it is not JSON: it breaks off at the end of the file" },
      { name: "paid.json", folder: "Video", reason: "it uses paid cloud nodes: PaidVideo, IdeogramV3" },
    ]);
    expect(logged()).toEqual([
      "skip 01 Image/notes.json: it has no prompt, picture or video input the studio can fill",
      "skip 01 Image/empty.json: it holds no nodes",
      expect.stringMatching(/^skip 01 Image\/broken\.json: it is not JSON/),
      "skip 02  Video/paid.json: it uses paid cloud nodes: PaidVideo, IdeogramV3",
    ]);
    const def = list[0]!;
    expect(def.sizes["16:9"]).toEqual([688, 384]);
    // the prompt and size nodes are not offered again as controls
    expect(def.controls.map((c) => c.key)).toEqual(["3:steps", "3:cfg", "3:sampler_name", "3:scheduler", "3:denoise"]);
    // the untitled default's prompt is the encoder feeding the sampler's positive side
    expect(def.negatives.map((n) => n.id)).toEqual([7]);
  });

  it("fails when no workflow is usable", async () => {
    serve();
    const unusable = ["01 Image/notes.json", "01 Image/empty.json", "01 Image/broken.json"];
    host.on("list_workflows", () => unusable.map((rel) => ({ folder: "01 Image", name: rel.slice(9), rel })));
    await expect(loadWorkflowPresets([], { folders: [] }, () => undefined, testLookup)).rejects.toThrow(
      "No usable workflows found.",
    );
  });
});

describe("engine packs", () => {
  it("writes only the base folders, sorted by code unit, when nothing is known about the node types", async () => {
    host.on("write_engine_packs", () => null);
    const list: Preset[] = [];
    makeNativePresets(list, {});
    expect(await computeEnginePacks(list, async () => undefined)).toBe("4 packs · applies on next engine start");
    const written = JSON.parse(host.calls.find((c) => c.name === "write_engine_packs")!.args.json as string);
    expect(written.packs).toEqual(["ComfyUI-GGUF", "comfyui-florence2", "comfyui-gguf-loader", "gguf"]);
  });

  it("adds the custom node folders of the presets' node types", async () => {
    host.on("write_engine_packs", () => null);
    const preset = {
      workflow: {
        nodes: [
          { id: 1, type: "VHS_VideoCombine" },
          { id: 2, type: "KSampler" },
        ],
        links: [],
      },
    } as unknown as Preset;
    const modules: Record<string, string> = {
      VHS_VideoCombine: "custom_nodes.ComfyUI-VideoHelperSuite",
      KSampler: "nodes",
      Florence2Run: "custom_nodes.comfyui-florence2",
    };
    expect(
      await computeEnginePacks([preset], async (t) => (modules[t] ? { python_module: modules[t] } : undefined)),
    ).toBe("5 packs · applies on next engine start");
  });

  it("names each pack exactly as its entry in the engine's folder: dots kept, a single file with .py", async () => {
    host.on("write_engine_packs", () => null);
    const preset = {
      workflow: { nodes: ["Dotted", "Single", "Plain"].map((type, i) => ({ id: i + 1, type })), links: [] },
    } as unknown as Preset;
    const modules: Record<string, string> = {
      Dotted: "custom_nodes.comfyui.essentials",
      Single: "custom_nodes.Zorv_Tools",
      Plain: "custom_nodes.custom_nodes",
    };
    expect(
      await computeEnginePacks([preset], async (t) => (modules[t] ? { python_module: modules[t] } : undefined)),
    ).toBe("7 packs · applies on next engine start");
    const written = JSON.parse(host.calls.find((c) => c.name === "write_engine_packs")!.args.json as string);
    expect(written.packs).toEqual([
      "ComfyUI-GGUF",
      "Zorv_Tools",
      "Zorv_Tools.py",
      "comfyui-florence2",
      "comfyui-gguf-loader",
      "comfyui.essentials",
      "comfyui.essentials.py",
      "custom_nodes",
      "custom_nodes.py",
      "gguf",
    ]);
  });

  it("lays the file out with two-space indentation and the keys in order", () => {
    expect(enginePacksJson(["a"], new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)))).toBe(
      '{\n  "generated": "2026-01-02T03:04:05.006Z",\n  "note": "Custom node folders the engine loads in Fast profile.",\n  "packs": [\n    "a"\n  ]\n}',
    );
  });
});

describe("engine log view", () => {
  it("shows the last lines, or a note when there are none", async () => {
    host.on("engine_log_tail", (args) => (args.lines === 200 ? "line 1\nline 2" : ""));
    expect(await engineLogText()).toBe("line 1\nline 2");
    host.on("engine_log_tail", () => Promise.reject(new Error("no log")));
    expect(await engineLogText()).toBe("(no engine log yet)");
  });
});

describe("standalone mode", () => {
  it.each([
    ["1", false],
    ["1 ", true],
    ["true", true],
    [null, true],
  ])("stored %j: standalone %s", async (stored, expected) => {
    vi.resetModules();
    const storage = await import("./preset_storage");
    storage.usePresetStorage({ getItem: () => stored, setItem: () => undefined });
    expect((await import("./presets_config")).standaloneMode()).toBe(expected);
  });

  it("unreadable storage means standalone", async () => {
    vi.resetModules();
    const storage = await import("./preset_storage");
    storage.usePresetStorage({
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => undefined,
    });
    expect((await import("./presets_config")).standaloneMode()).toBe(true);
  });
});
