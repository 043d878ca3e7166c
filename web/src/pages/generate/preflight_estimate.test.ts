// @vitest-environment happy-dom
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { useStorage } from "../../core/storage";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { need } from "../../ui/el";
import { durationText, preflightEstimate } from "./preflight_estimate";
import { wireGeneratePage } from "./wire_generate";

const text = (e: Element | null) => (e?.textContent ?? "").trim();
const choose = (id: string, value: string) => {
  const list = need<HTMLSelectElement>(id);
  list.value = value;
  list.dispatchEvent(new Event("change", { bubbles: true }));
};

beforeAll(() => {
  useStorage(null);
  setHostTransport(new FakeHost().on("native_get", () => Promise.reject(new Error("engine not running"))));
  loadPageMarkup();
  wireGeneratePage();
});

afterAll(() => setHostTransport(null));

describe("pre-flight estimate", () => {
  const option = (model: string) =>
    need<HTMLSelectElement>("native-model").querySelector<HTMLOptionElement>(`option[value="${model}"]`)!.textContent;
  const estimate = (model: string, quality: string, frames: string, health?: Parameters<typeof preflightEstimate>[1]) =>
    preflightEstimate({ model, quality, frames, optionText: option(model) }, health);

  it.each([
    [
      "flux3-klein",
      "best",
      "",
      { state: "ready", active: "flux3-klein" },
      "FLUX 3 Klein",
      "16 steps",
      "about 85 s",
      null,
    ],
    [
      "z-image-turbo",
      "fast",
      "",
      { state: "ready", active: "flux3-klein" },
      "Z-Image Turbo",
      "9 steps",
      "about 2 min",
      "(includes about 50 s to load this model)",
    ],
    [
      "ltx-2.5",
      "best",
      "121",
      undefined,
      "LTX 2.5 22B",
      "8 steps, 121 frames",
      "about 9 min",
      "(includes about 2 min to load this model)",
    ],
    [
      "qwen-image",
      "draft",
      "",
      { state: "ready", active: "qwen-image-2512" },
      "Qwen Image 2512",
      "4 steps",
      "about 70 s",
      null,
    ],
  ] as const)("%s %s %s", (model, quality, frames, health, name, work, time, load) => {
    const lines = estimate(model, quality, frames, health);
    expect([lines.name, lines.work, lines.time, lines.load]).toEqual([name, work, time, load]);
  });

  it("adds the memory text, the model's note, the slow-link warning and the engine state", () => {
    const ltx = estimate("ltx-2.5", "best", "121");
    expect([ltx.memory, ltx.note, ltx.engine]).toEqual([
      "streams from RAM, about 24 GB RAM",
      "a new prompt adds about 80 s once",
      null,
    ]);
    const slow = { state: "loading", gpu: { h2d_gbps: 6 } };
    expect(estimate("qwen-image", "best", "", slow).warning).toBe(
      "GPU link measured at 6 GB/s (normal is 20+). Large models will be slow until PCIe is fixed (BIOS / power mode).",
    );
    expect(estimate("qwen-image", "best", "", slow).engine).toBe("Engine is loading.");
    expect(estimate("flux3-klein", "best", "", slow).warning).toBeNull();
  });

  it("rounds to five seconds below 90 s, to minutes from there, halves up", () => {
    expect([1, 12.5, 87.4, 89.9, 90, 149, 150].map(durationText)).toEqual([
      "about 5 s",
      "about 15 s",
      "about 85 s",
      "about 90 s",
      "about 2 min",
      "about 2 min",
      "about 3 min",
    ]);
  });

  it("is drawn above the Generate button, follows the lists and hides for a cloud source", () => {
    const panel = need("preflight");
    expect(panel.nextElementSibling?.classList.contains("render-actions")).toBe(true);
    choose("generation-source", "native");
    choose("native-model", "ltx-2.5");
    choose("native-length", "121");
    expect(text(panel)).toContain("LTX 2.5 22B 8 steps, 121 frames");
    expect(text(panel)).toContain("Time about 9 min (includes about 2 min to load this model)");
    choose("generation-source", "cloud");
    expect(panel.hidden).toBe(true);
    choose("generation-source", "native");
    expect(panel.hidden).toBe(false);
  });
});

// The panels of controls that only one source uses.
const SOURCE_GROUPS = ["native-quality-wrap", "cloud-video-controls", "preflight"];

describe("generation source", () => {
  it("offers the four providers by their texts, the local GPU first (the default)", () => {
    const list = need<HTMLSelectElement>("generation-source");
    expect([...list.options].map((o) => [o.value, o.textContent])).toEqual([
      ["local", "Local GPU"],
      ["native", "Zorv Engine — images and video (standalone, local)"],
      ["cloud", "Cloud — OpenAI images (API credits)"],
      ["ltx", "Cloud — LTX video (API credits)"],
    ]);
  });

  it.each([
    ["local", []],
    ["native", ["native-quality-wrap", "preflight"]],
    ["cloud", []],
    ["ltx", ["cloud-video-controls"]],
  ])("shows for %s only the controls it uses: %j", (source, shown) => {
    choose("generation-source", source);
    expect(SOURCE_GROUPS.filter((id) => !need(id).hidden)).toEqual(shown);
  });
});
