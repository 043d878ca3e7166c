// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useStorage } from "../../core/storage";
import type { UiNode } from "../../engines/comfy/types";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { presetList } from "../../presets/preset_list";
import type { Preset, PresetFields } from "../../presets/preset_types";
import { need } from "../../ui/el";

// These files stand for pictures; whether one decodes is the browser's business.
vi.mock("../../ui/picture_file", () => ({ pictureRefusal: () => Promise.resolve(null) }));
import { checkAllPresets } from "../../presets/check_presets";
import { generateState } from "./generate_state";
import { readGenerateControls } from "./read_controls";
import { selectPreset } from "./select_preset";
import { wireGeneratePage } from "./wire_generate";
import { setPresetsConfig } from "../../presets/presets_config";
import { setCurrentPreset } from "../../presets/current_preset";
import { wirePresetsPage } from "../presets/wire_presets_page";

const stored = new Map<string, string>();
let host: FakeHost;
const flush = () => new Promise((r) => setTimeout(r, 0));
const promptText = () => need<HTMLTextAreaElement>("prompt").value;

function preset(id: string, prompt: UiNode, f: Partial<PresetFields> = {}, extra: Partial<Preset> = {}): Preset {
  const fields: PresetFields = {
    images: [],
    videos: [],
    prompt,
    promptName: "text",
    size: [],
    sizeDrivers: [],
    frames: [],
    seeds: [{ node: { id: 3, type: "KSampler" }, name: "seed" }],
    family: "other",
    still: true,
    fps: 24,
    frameStep: 8,
    baseW: 512,
    baseH: 512,
    ...f,
  };
  return {
    id,
    folder: "Image",
    name: `${id}.json`,
    label: id,
    rel: `01 Image/${id}.json`,
    raw: {},
    workflow: { nodes: [prompt], links: [] },
    pending: [],
    fields,
    sizes: {},
    controls: [],
    negatives: [],
    ...extra,
  };
}

beforeEach(() => {
  stored.clear();
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  host = new FakeHost().on("applog", () => null);
  setHostTransport(host);
  loadPageMarkup();
  setPresetsConfig({ films: ["Cinema / Kodak Vision3 500T"], defaultPrompt: "the default" });
  presetList.splice(0);
  setCurrentPreset(null);
  generateState.extraInputs.clear();
  wireGeneratePage();
});

afterEach(() => {
  useStorage(null);
  setHostTransport(null);
  vi.restoreAllMocks();
});

describe("selecting presets", () => {
  it("shows the later choice's prompt even when the earlier one's read answers last", async () => {
    let answer: (v: unknown) => void = () => undefined;
    host.on("engine_get", ({ path }) => {
      expect(path).toBe("/object_info/SlowText");
      return new Promise((r) => (answer = r));
    });
    const slowNode: UiNode = { id: 6, type: "SlowText", widgets_values: ["prompt of A"] };
    const a = preset("A", slowNode);
    const fastNode: UiNode = { id: 7, type: "FastText" };
    const b = preset("B", fastNode, {}, { pending: [{ node: fastNode, name: "text", value: "prompt of B" }] });
    presetList.push(a, b);
    selectPreset(a);
    selectPreset(b);
    await flush();
    expect(promptText()).toBe("prompt of B");
    answer({ status: 200, body: JSON.stringify({ SlowText: { input: { required: { text: ["STRING", {}] } } } }) });
    await flush();
    await flush();
    expect(promptText()).toBe("prompt of B");
    expect(readGenerateControls().preset).toBe(b);
  });

  it("keeps a typed prompt over a blank preset text and fills the default into an empty box", async () => {
    const blank: UiNode = { id: 8, type: "T" };
    const p = preset("C", blank, {}, { pending: [{ node: blank, name: "text", value: "   " }] });
    presetList.push(p);
    need<HTMLTextAreaElement>("prompt").value = "mine";
    selectPreset(p);
    await flush();
    expect(promptText()).toBe("mine");
    need<HTMLTextAreaElement>("prompt").value = " ";
    selectPreset(p);
    await flush();
    expect(promptText()).toBe("the default");
  });
});

describe("the Advanced panel", () => {
  it("keeps the seed it had for one it cannot hold, and a cleared number field gives the control back to the workflow", () => {
    const node: UiNode = { id: 9, type: "T" };
    const p = preset(
      "D",
      node,
      {},
      {
        controls: [
          {
            key: "3:steps",
            nodeId: 3,
            name: "steps",
            label: "KSampler",
            kind: "int",
            min: 1,
            max: 100,
            step: 1,
            value: 20,
          },
        ],
      },
    );
    presetList.push(p);
    selectPreset(p);
    const panel = need("advanced");
    const mode = panel.querySelector<HTMLSelectElement>("select[aria-label=Seed]")!;
    mode.value = "fixed";
    mode.dispatchEvent(new Event("change"));
    const seed = panel.querySelector<HTMLInputElement>('input[aria-label="Seed value"]')!;
    seed.value = "1234";
    seed.dispatchEvent(new Event("change"));
    seed.value = "99999999999999999999";
    seed.dispatchEvent(new Event("input"));
    seed.dispatchEvent(new Event("change"));
    expect(seed.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(seed.getAttribute("aria-describedby")!)!.textContent).toBe(
      `Use a whole number from 0 to ${Number.MAX_SAFE_INTEGER}. Not changed: it stays 1234.`,
    );
    const steps = panel.querySelector<HTMLInputElement>("label.adv-row input")!;
    steps.value = "30";
    steps.dispatchEvent(new Event("change"));
    const saved = () => JSON.parse(stored.get("zorv.tol.ov.D")!) as { seed: number; seedMode: string; values: object };
    expect(saved()).toMatchObject({ seedMode: "fixed", seed: 1234, values: { "3:steps": 30 } });
    expect(steps.classList.contains("changed")).toBe(true);
    steps.value = "";
    steps.dispatchEvent(new Event("change"));
    expect(saved().values).toEqual({});
    expect(steps.classList.contains("changed")).toBe(false);
    expect(need("adv-count").textContent).toBe("2");
  });
});

describe("tiles and the snapshot", () => {
  it("revokes the previews of rebuilt tiles, and a snapshot keeps the files it saw", async () => {
    const created: string[] = [];
    const revoked: string[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
      created.push(`blob:${created.length}`);
      return created.at(-1)!;
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation((u) => void revoked.push(u));
    const first: UiNode = { id: 1, type: "LoadImage" };
    const second: UiNode = { id: 2, type: "LoadImage", title: "Style reference - optional" };
    const p = preset("E", { id: 6, type: "T" }, { images: [first, second], image: first });
    presetList.push(p);
    selectPreset(p);
    const tile = () => need("extra-inputs").querySelector<HTMLElement>(".input-tile")!;
    expect(tile().textContent).toBe("+Style reference");
    const drop = async (name: string) => {
      const dt = new DataTransfer();
      dt.items.add(new File(["x"], name, { type: "image/png" }));
      tile().dispatchEvent(Object.assign(new Event("drop"), { dataTransfer: dt }));
      await new Promise((r) => setTimeout(r, 0));
    };
    await drop("one.png");
    const before = readGenerateControls();
    await drop("two.png");
    expect(revoked).toEqual([created[0]]);
    expect(before.extras.get("2")?.name).toBe("one.png");
    expect(readGenerateControls().extras.get("2")?.name).toBe("two.png");
  });

  it("shares one running check among every caller", async () => {
    host.on("engine_get", () => ({ status: 404, body: "" }));
    presetList.push(preset("F", { id: 6, type: "T" }));
    // The Presets page's button follows the check.
    wirePresetsPage();
    const one = checkAllPresets();
    expect(checkAllPresets()).toBe(one);
    expect(need<HTMLButtonElement>("presets-check").disabled).toBe(true);
    await one;
    expect(need<HTMLButtonElement>("presets-check").disabled).toBe(false);
    expect(presetList[0]!.issues).toEqual([{ node: "workflow", problem: expect.any(String) as string }]);
    expect(checkAllPresets()).not.toBe(one);
  });
});
