// @vitest-environment happy-dom
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { pageHooks, registerPageHooks } from "../../core/page_hooks";
import { pageState } from "../../core/page_state";
import { useStorage } from "../../core/storage";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { scanModelFiles, setIncompleteModels } from "../../jobs/model_scan";
import { whileQueuing } from "../../jobs/press_queuing";
import { type RenderJob } from "../../jobs/render_job";
import { appendJob } from "../../jobs/job_list";
import type { Preset } from "../../presets/preset_types";
import { need } from "../../ui/el";
import { checkReport, missingModels } from "./app_check";
import { FOLDER_BUSY } from "./shared_models";
import { renderSettings, wireSettingsPage } from "./wire_settings";
import { setPresetsConfig } from "../../presets/presets_config";
import { clearJobs } from "../../jobs/job_fixtures.test_support";

const stored = new Map<string, string>();
let host: FakeHost;
const flush = () => new Promise((r) => setTimeout(r, 0));
const text = (id: string) => need(id).textContent ?? "";
const calls = (name: string) => host.calls.filter((c) => c.name === name);
const typeInto = (id: string, value: string) => {
  need<HTMLInputElement>(id).value = value;
};

beforeAll(() => {
  useStorage({ getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v) });
  loadPageMarkup();
  host = new FakeHost();
  setHostTransport(host);
  wireSettingsPage();
});

afterAll(() => {
  useStorage(null);
  setHostTransport(null);
});

beforeEach(async () => {
  host.calls.length = 0;
  host
    .on("paths", () => ({ root: "/b/backend", comfy: "/b/backend/ComfyUI", output: "/data/output" }))
    .on("shared_model_paths", () => "/data/models")
    .on("engine_log_tail", () => "line one")
    .on("caption_model_ready", () => false)
    .on("gpu_mem", () => null)
    .on("applog", () => null)
    .on("engine_stop", () => null)
    .on("native_stop", () => Promise.reject(new Error("not running")));
  // Start-up draws the page more than once (browsing, then the studio opening); wiring must not follow.
  await renderSettings(undefined);
  await renderSettings(undefined);
  host.calls.length = 0;
});

describe("summary", () => {
  it("hides the ComfyUI-only controls in the standalone mode and words the models folder for the engine", () => {
    expect(need("packs-recompute").closest(".settings-row")!.classList.contains("legacy-only")).toBe(true);
    expect(need("engine-log").classList.contains("legacy-only")).toBe(false);
    expect([need("models-use").textContent, need<HTMLInputElement>("shared-models").placeholder]).toEqual([
      "Use folder",
      "Folder that holds your models",
    ]);
  });

  it("lists the engine, folders and presets, and says what is unknown when a command fails", async () => {
    setPresetsConfig({ folders: ["01 Image", "02 Video"] });
    pageState.lastRtxStatus = null;
    await renderSettings(undefined);
    const lines = () => [...need("settings-body").children].map((p) => p.textContent);
    expect(lines()).toEqual([
      "Engine Zorv Engine (standalone, starts on first render)",
      "GPU ?",
      "Backend /b/backend",
      "Shared models /data/models",
      "Output /data/output",
      "Presets 0 workflows from 01 Image, 02 Video",
      "Licences View model licences",
    ]);
    expect(need<HTMLInputElement>("shared-models").value).toBe("/data/models");
    expect(text("rtx-body")).toBe("RTX check did not run.");
    host
      .on("paths", () => Promise.reject(new Error("no paths")))
      .on("shared_model_paths", () => Promise.reject(new Error("x")));
    await renderSettings(undefined);
    expect(lines().slice(2, 5)).toEqual(["Backend ?", "Shared models Not configured", "Output ?"]);
  });

  it("shows the RTX state with on and off marked", async () => {
    pageState.lastRtxStatus = {
      gpu: "RTX 4090",
      driver: "591.1",
      clocks: "2520 MHz",
      dlss_runtime: true,
      nvenc: false,
      on_battery: true,
      power_plan: "Balanced",
      high_performance: true,
    };
    await renderSettings(undefined);
    const rows = [...need("rtx-body").children].map((p) => p.textContent);
    expect(rows[0]).toBe("GPU RTX 4090 · driver 591.1 · clocks 2520 MHz");
    expect(rows[1]).toBe("Lumo 5 runtime on · node off");
    expect(rows[5]).toBe("Power plan Balanced · high performance · on battery");
    expect([...need("rtx-body").querySelectorAll(".bad")].map((s) => s.textContent)).toEqual([
      "off",
      "off",
      "off",
      "on battery",
    ]);
    pageState.lastRtxStatus = null;
  });
});

describe("models panel", () => {
  it("is drawn again when the page is shown and after a model scan, without a caption line when standalone", async () => {
    host.on("caption_model_ready", () => false).on("gpu_mem", () => ({ used_mb: 1024, total_mb: 8192, free_mb: 7168 }));
    await pageHooks.settingsShown();
    expect(text("models-body")).toBe("GPU memory 1.0 of 8.0 GB in use · 7.0 GB free");
    host.on("gpu_mem", () => null).on("scan_models", () => []);
    await scanModelFiles();
    await flush();
    expect(text("models-body")).toBe("GPU memory unknown");
  });
});

describe("cloud keys", () => {
  it("sends a key once per press, empties its field and shows the answer", async () => {
    host.on("cloud_key", ({ key }) => key !== "").on("cloud_video_key", () => Promise.reject(new Error("Key refused")));
    typeInto("cloud-api-key", "sk-secret");
    need("cloud-connect").click();
    expect(need<HTMLInputElement>("cloud-api-key").value).toBe("");
    await flush();
    expect(calls("cloud_key").map((c) => c.args)).toEqual([{ key: "sk-secret" }]);
    expect(text("cloud-state")).toBe("Key connected for this session. API access is checked on generation.");
    need("cloud-connect").click();
    await flush();
    expect(text("cloud-state")).toBe("Disconnected.");
    typeInto("cloud-api-key", "sk-secret");
    need("cloud-disconnect").click();
    await flush();
    expect(calls("cloud_key").at(-1)!.args).toEqual({ key: "" });
    expect(text("cloud-state")).toBe("Disconnected.");
    typeInto("ltx-api-key", "ltx-1");
    need("ltx-connect").click();
    await flush();
    expect(text("ltx-state")).toBe("Key refused");
    expect([...stored.values()].some((v) => v.includes("sk-secret") || v.includes("ltx-1"))).toBe(false);
  });

  it("connects with Enter in the key field, and a double click's second click sends nothing", async () => {
    host.on("cloud_key", ({ key }) => key !== "");
    typeInto("cloud-api-key", "sk-typed");
    need("cloud-api-key").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    await flush();
    expect(calls("cloud_key").at(-1)!.args).toEqual({ key: "sk-typed" });
    const sent = calls("cloud_key").length;
    need("cloud-connect").dispatchEvent(new MouseEvent("click", { detail: 2, bubbles: true }));
    await flush();
    expect(calls("cloud_key")).toHaveLength(sent);
    expect(text("cloud-state")).toBe("Key connected for this session. API access is checked on generation.");
  });
});

describe("shared model folder", () => {
  it("refuses while a job waits or the live preview runs, and shows the program's refusal", async () => {
    typeInto("shared-models", "/somewhere");
    appendJob({ status: "pending" } as RenderJob);
    need("models-use").click();
    await flush();
    clearJobs();
    registerPageHooks({ livePreviewRuns: () => true });
    need("models-use").click();
    await flush();
    registerPageHooks({ livePreviewRuns: () => false });
    expect(text("shared-status")).toBe(FOLDER_BUSY);
    // A Generate press still waiting to enter the queue counts as queued work.
    let queued = () => undefined as void;
    const press = whileQueuing(() => new Promise<void>((r) => (queued = r)));
    need("shared-status").textContent = "";
    need("models-use").click();
    await flush();
    queued();
    await press;
    expect(text("shared-status")).toBe(FOLDER_BUSY);
    expect(calls("set_root")).toEqual([]);

    host.on("set_root", () =>
      Promise.reject(new Error("Choose a model folder containing checkpoints, diffusion_models or unet.")),
    );
    need("models-use").click();
    await flush();
    expect(calls("set_root").map((c) => c.args)).toEqual([{ path: "/somewhere" }]);
    expect(text("shared-status")).toBe("Choose a model folder containing checkpoints, diffusion_models or unet.");
    expect(calls("engine_stop")).toEqual([]);
  });
});

describe("engine restart", () => {
  it("stops the engines once per press and shows the restart", async () => {
    vi.useFakeTimers();
    try {
      need("engine-restart").click();
      need("engine-restart").click();
      await vi.advanceTimersByTimeAsync(10);
      expect(text("engine-state")).toBe("Restarting");
      expect(calls("engine_stop")).toHaveLength(1);
      expect(calls("native_stop")).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("app check report", () => {
  // A problem is a text, or a text with its kind.
  const preset = (label: string, raw: unknown, problems: (string | [string, "not_found"])[]) =>
    ({
      label,
      raw,
      issues: problems.map((p) =>
        typeof p === "string" ? { node: "4", problem: p } : { node: "4", problem: p[0], kind: p[1] },
      ),
    }) as unknown as Preset;
  const missing = (problem: string): [string, "not_found"] => [problem, "not_found"];

  it("groups missing models, lists incomplete files and counts the passing presets", () => {
    const presets = [
      preset("Portrait", {}, [missing("ckpt_name: flux.safetensors not found")]),
      preset("Landscape", {}, [
        missing("ckpt_name: flux.safetensors not found"),
        "steps: too high",
        "not found, but no kind",
      ]),
      preset("Clean", {}, []),
    ];
    const incomplete = [
      { name: "a.safetensors", rel: "unet/a.safetensors", size: 3221225472, expected: 6442450944 },
      { name: "b.safetensors", rel: "vae/b.safetensors", size: 1073741824, expected: 0 },
    ];
    const report = checkReport(presets, missingModels(presets), incomplete, "0.3.60").map((p) => p.textContent);
    expect(report).toEqual([
      "App v2.0 alpha · engine 0.3.60 · 3 presets, 1 pass",
      "Missing models ckpt_name: flux.safetensors not found — Portrait, Landscape",
      "Incomplete 2 model files not fully downloaded:unet/a.safetensors — 3.0 of 6.0 GBvae/b.safetensors — 1.0 of ? GB",
    ]);
    expect(checkReport([], new Map(), [], "").map((p) => p.textContent)).toEqual([
      "App v2.0 alpha · engine ? · 0 presets, 0 pass",
      "Models all present",
      "Integrity every model file complete",
    ]);
  });

  it("runs from its button: checks, scans, and reports one incomplete file", async () => {
    host.on("scan_models", () => [{ name: "x.safetensors", rel: "unet/x.safetensors", size: 1, expected: 2 }]);
    need("update-check").click();
    for (
      let i = 0;
      i < 20 && !text("update-info").includes("Integrity") && !text("update-info").includes("Incomplete");
      i++
    )
      await flush();
    expect(text("update-info")).toContain("Incomplete 1 model file not fully downloaded:unet/x.safetensors");
    setIncompleteModels([]);
  });
});
