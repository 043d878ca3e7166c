// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ENGINE_LOST_TEXT } from "../core/engine_lost_failure";
import { FakeHost } from "../host/fake_host";
import { loadPageMarkup } from "../frame/page_markup.test_support";
import { enginePhaseHint } from "./engine_phase";
import { failureReason } from "./splash";
import { inputFolderOf } from "./boot_studio";
import { makeJob } from "../jobs/job_fixtures.test_support";
import { type QueueEnv } from "../jobs/queue_runner";
import { type RenderJob } from "../jobs/render_job";

const RTX = {
  gpu: "NVIDIA GeForce RTX 4090",
  driver: "560",
  clocks: "",
  dlss_runtime: false,
  nvenc: true,
  on_battery: false,
  power_plan: "Balanced",
  high_performance: false,
};
const STATS = {
  status: 200,
  body: JSON.stringify({
    system: { comfyui_version: "0.3" },
    devices: [{ name: "cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync", vram_total: 25769803776 }],
  }),
};
const IMAGE_WORKFLOW = JSON.stringify({
  nodes: [{ id: 1, type: "LoadImage", widgets_values: ["a.png", "image"] }],
  links: [],
});

let stored: Map<string, string>;
let host: FakeHost;

const el = (id: string) => document.getElementById(id)!;
const text = (id: string) => el(id).textContent ?? "";
const calls = (name: string) => host.calls.filter((c) => c.name === name);
const logged = () => calls("applog").map((c) => String(c.args.line));

/** A host that answers a sound standalone start; tests change what they need. */
function baseHost(): FakeHost {
  return new FakeHost()
    .on("applog", () => null)
    .on("read_presets", () => JSON.stringify({ folders: ["01 Image"], quick: {} }))
    .on("root_check", () => ({ found: true, root: "/b", python: true, python_home: "/b/runtime" }))
    .on("paths", () => ({ root: "/b", comfy: "/b/ComfyUI", output: "/b/ComfyUI/output" }))
    .on("rtx_status", () => RTX)
    .on("engine_stop", () => null)
    .on("engine_start", () => true)
    .on("engine_get", ({ path }) =>
      path === "/system_stats" ? Promise.reject("connection refused") : { status: 404, body: "" },
    )
    .on("engine_health", () => ({ up: false, child_alive: true, exit_code: null, reason: "" }))
    .on(
      "engine_log_tail",
      ({ lines }) => `line a\nline b\nTo see the GUI go to: http://127.0.0.1:8190 (${String(lines)})`,
    )
    .on("ws_start", () => null)
    .on("power_boost", () => "already")
    .on("list_workflows", () => [{ folder: "01 Image", name: "Zorv_Still.json", rel: "01 Image/Zorv_Still.json" }])
    .on("read_workflow_rel", () => IMAGE_WORKFLOW);
}

/** A fresh interface, as after a page load: module state, storage and markup all new. */
/** A ComfyUI job that renders until something ends it, on a queue whose surroundings do nothing. */
async function renderingLocalJob(): Promise<RenderJob> {
  const queue = await import("../jobs/queue_runner");
  const { appendJob } = await import("../jobs/job_list");
  const job = makeJob({ provider: "local" });
  const rendersOn = () => new Promise<never>(() => undefined);
  const env = new Proxy({} as QueueEnv, {
    get: (_env, key) => (key === "run" ? rendersOn : key === "now" ? Date.now : () => undefined),
  });
  queue.setQueueEnv(env);
  appendJob(job);
  void queue.runQueue();
  return job;
}

async function loadInterface() {
  vi.resetModules();
  (await import("../core/storage")).useStorage({
    getItem: (k) => stored.get(k) ?? null,
    setItem: (k, v) => void stored.set(k, v),
  });
  (await import("../host/bridge")).setHostTransport(host);
  loadPageMarkup();
  const hooks = await import("../core/page_hooks");
  const selected: string[] = [];
  (await import("../presets/current_preset")).usePresetChooser((p) => void selected.push(p.name));
  (await import("../frame/assemble")).assembleFrame();
  (await import("./splash_buttons")).wireSplashButtons();
  (await import("./root_pick")).wireRootPick();
  const boot = await import("./boot_studio");
  const { pageState } = await import("../core/page_state");
  const { watchdogTick } = await import("./watchdog");
  return { bootStudio: boot.bootStudio, pageState, selected, hooks, watchdogTick, renderingLocalJob };
}

beforeEach(() => {
  vi.useFakeTimers();
  stored = new Map();
  host = baseHost();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("standalone start (the default)", () => {
  it("prepares the built-in presets without starting any engine and opens the studio", async () => {
    const ui = await loadInterface();
    const boot = ui.bootStudio();
    await vi.advanceTimersByTimeAsync(200);
    await boot;
    expect(el("splash").hidden).toBe(true);
    expect(el("app").hidden).toBe(false);
    expect(text("gpu-line")).toBe("NVIDIA GeForce RTX 4090 · Zorv Engine");
    // No engine runs yet: it starts with the first job, so the foot says idle, not ready.
    expect(text("engine-state")).toBe("Idle");
    expect(ui.pageState.engineInputFolder).toBe("/b/ComfyUI/input");
    // The default standalone model cannot run "Image to Video", so the first Generate would fail there.
    expect(ui.selected).toEqual(["native:Text to Image"]);
    for (const name of ["engine_start", "ws_start", "power_boost", "native_start"]) expect(calls(name)).toEqual([]);
    expect(logged()).toEqual(
      expect.arrayContaining([
        "splash 6 Loading config",
        "splash 60 Preparing studio",
        "standalone boot: native presets",
        "splash 100 Ready",
      ]),
    );
  });

  it("opens on a preset the model chosen on Generate can run", async () => {
    const ui = await loadInterface();
    (await import("../presets/generate_choices")).setChosenModel("wan-2.2");
    const boot = ui.bootStudio();
    await vi.advanceTimersByTimeAsync(200);
    await boot;
    expect(ui.selected).toEqual(["native:Image to Video"]);
  });

  it("shows the model-folder chooser when no models folder is found, and starts again with the chosen one", async () => {
    host.on("root_check", () => ({ found: false, root: "", python: false, python_home: "" }));
    const ui = await loadInterface();
    const mounted: HTMLElement[] = [];
    ui.hooks.registerPageHooks({ mountSetup: (h) => void mounted.push(h) });
    await ui.bootStudio();
    expect(el("root-pick").hidden).toBe(false);
    expect(mounted).toEqual([el("setup-host")]);
    expect(text("splash-status")).toBe("Engine folder not found");
    expect(el("splash-bar").style.width).toBe("0%");
    expect(el("splash-fail").hidden).toBe(true);

    host.on("set_root", () =>
      Promise.reject("Choose a model folder containing checkpoints, diffusion_models or unet."),
    );
    (el("root-path") as HTMLInputElement).value = "/nowhere";
    el("root-use").click();
    await vi.advanceTimersByTimeAsync(0);
    expect(text("root-msg")).toBe("Choose a model folder containing checkpoints, diffusion_models or unet.");

    host.on("set_root", ({ path }) => `${String(path)}/models`);
    host.on("root_check", () => ({ found: true, root: "/b", python: true, python_home: "/b/runtime" }));
    (el("root-path") as HTMLInputElement).value = "/data";
    el("root-use").click();
    await vi.advanceTimersByTimeAsync(300);
    expect(text("root-msg")).toBe("Using /data/models");
    expect(el("root-pick").hidden).toBe(true);
    expect(el("app").hidden).toBe(false);
  });

  it("shows a command's failure unchanged with Retry, which stops the engine and starts again", async () => {
    const ui = await loadInterface();
    // The program's failure as the bridge hands it over, of the page's own (freshly loaded) class.
    const bridge = await import("../host/bridge");
    host.on("read_presets", () =>
      Promise.reject(new bridge.HostFailure("presets.json not found", "not_found", "presets.json")),
    );
    await ui.bootStudio();
    expect(text("splash-status")).toBe("presets.json not found");
    expect(el("splash-status").classList.contains("error")).toBe(true);
    expect(el("splash-fail").hidden).toBe(false);
    expect(text("splash-reason")).toBe("No further detail in the engine log.");
    expect(logged()).toContain("boot error presets.json not found");

    host.on("read_presets", () => "{}");
    el("splash-retry").click();
    expect(el("splash-fail").hidden).toBe(true);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(calls("engine_stop")).toHaveLength(1);
    expect(el("app").hidden).toBe(false);
  });
});

describe("a presets file that cannot be read", () => {
  it.each([
    ['{ "folders": [', "The presets file presets.json is not JSON: it breaks off at the end of the file."],
    ['{ "folders": x }', "The presets file presets.json is not JSON: it breaks off at line 1, column 14."],
    ["[]", "The presets file presets.json holds no record of presets."],
  ])("says so in the studio's words, where it breaks off: %s", async (presets, sentence) => {
    host.on("read_presets", () => presets);
    const ui = await loadInterface();
    await ui.bootStudio();
    expect(text("splash-status")).toBe(sentence);
    expect(el("splash-fail").hidden).toBe(false);
    expect(text("splash-reason")).toBe("No further detail in the engine log.");
  });
});

describe("browsing while the engine starts", () => {
  it("disables every control, keeps navigation, and gives each control its own state back when the studio opens", async () => {
    stored.set("zorv.comfy", "1");
    host.on("list_workflows", () => new Promise(() => undefined));
    const ui = await loadInterface();
    const browsing = await import("../core/startup_browsing");
    // The pages that show the wait draw it themselves.
    (await import("../pages/generate/startup_browsing")).wireStartupBrowsing();
    browsing.watchStartupBrowsing((await import("../pages/presets/preset_cards")).showCardsWaiting);
    const subtitle = text("page-sub");
    // One control disabled on its own, one enabled: browsing must give each its state back.
    const generate = el("generate") as HTMLButtonElement;
    const openFolder = el("open-folder") as HTMLButtonElement;
    generate.disabled = true;
    void ui.bootStudio();
    await vi.advanceTimersByTimeAsync(0);
    expect((el("browse-startup") as HTMLButtonElement).disabled).toBe(false);
    expect([generate.disabled, openFolder.disabled]).toEqual([true, false]);

    el("browse-startup").click();
    await vi.advanceTimersByTimeAsync(0);
    expect(browsing.browsingWhileStarting()).toBe(true);
    expect(el("app").hidden).toBe(false);
    expect(text("engine-state")).toBe("Starting");
    expect(text("startup-note")).toBe("Engine starting · Studio browsing is available. Return to startup");
    expect(text("page-sub")).toBe("Engine is starting. Browse your studio and library; generation unlocks when ready.");
    expect([text("preset-cards"), el("drop").tabIndex]).toEqual([
      "Workflows will appear when the engine finishes loading.",
      -1,
    ]);
    expect([...document.querySelectorAll<HTMLButtonElement>("#app button")].every((b) => b.disabled)).toBe(true);
    (document.querySelector('#nav a[data-page="queue"]') as HTMLElement).click();
    expect(document.querySelector('section[data-page="queue"]')!.classList.contains("on")).toBe(true);

    const { openStudio } = await import("./open_studio");
    await openStudio();
    expect([generate.disabled, openFolder.disabled]).toEqual([true, false]);
    expect(document.getElementById("startup-note")).toBeNull();
    expect([text("page-sub"), text("preset-cards"), el("drop").tabIndex]).toEqual([subtitle, "", 0]);
    expect(browsing.browsingWhileStarting()).toBe(false);
  });
});

describe("ComfyUI start", () => {
  beforeEach(() => stored.set("zorv.comfy", "1"));

  it("waits for the engine with hints, links it, checks the GPU, reads the workflows and opens the studio", async () => {
    let polls = 0;
    host.on("engine_get", ({ path }) =>
      path === "/system_stats" ? (++polls > 2 ? STATS : Promise.reject("refused")) : { status: 404, body: "" },
    );
    const ui = await loadInterface();
    const settingsStats: unknown[] = [];
    ui.hooks.registerPageHooks({ refreshSettings: async (stats) => void settingsStats.push(stats) });
    const boot = ui.bootStudio();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(text("splash-status")).toBe("Starting engine · 2s");
    expect(text("splash-hint")).toBe("Opening engine port");
    await vi.advanceTimersByTimeAsync(5_000);
    await boot;
    expect(calls("engine_start")[0]?.args).toEqual({ profile: "fast" });
    expect(String(calls("ws_start")[0]?.args.clientId)).toMatch(/^zorv-/);
    expect(logged()).toEqual(
      expect.arrayContaining([
        "splash 18 Starting engine",
        "splash 83 NVIDIA GeForce RTX 4090 · Lumo 5 off · RTX VSR off · NVENC on",
        "splash 99 Reading workflows · 1/1 · Zorv_Still.json",
      ]),
    );
    expect(text("gpu-line")).toBe("RTX 4090 · 24 GB");
    expect(settingsStats).toEqual([
      { version: "0.3", device: "cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync", vram: 25769803776 },
    ]);
    expect(ui.selected).toEqual(["Zorv_Still.json"]);
  });

  it("ends the wait when the engine process exits, with its error lines", async () => {
    host.on("engine_health", () => ({
      up: false,
      child_alive: false,
      exit_code: 1,
      reason: "Traceback\nModuleNotFoundError: No module named 'torch'",
    }));
    const ui = await loadInterface();
    const boot = ui.bootStudio();
    await vi.advanceTimersByTimeAsync(2_000);
    await boot;
    expect(text("splash-status")).toBe("Engine stopped (exit 1).");
    expect(text("splash-reason")).toBe("Traceback\nModuleNotFoundError: No module named 'torch'");
    expect(text("splash-hint")).toBe("");
  });

  it("gives up after 15 minutes on the full profile, and Safe mode starts again on the fast one", async () => {
    stored.set("zorv.tol.engineProfile", "full");
    const ui = await loadInterface();
    const boot = ui.bootStudio();
    await vi.advanceTimersByTimeAsync(900_000);
    expect(el("splash-fail").hidden).toBe(true);
    await vi.advanceTimersByTimeAsync(2_000);
    await boot;
    expect(text("splash-status")).toBe("Engine did not answer within 15 minutes.");
    expect(text("splash-reason")).toContain("(12)");

    el("splash-safe").click();
    expect(stored.get("zorv.tol.engineProfile")).toBe("fast");
    await vi.advanceTimersByTimeAsync(800 + 302_000);
    expect(calls("engine_start").map((c) => c.args.profile)).toEqual(["full", "fast"]);
    expect(text("splash-status")).toBe("Engine did not answer within 5 minutes.");
  });

  it("fails when the private runtime is missing", async () => {
    host.on("root_check", () => ({ found: true, root: "/b", python: false, python_home: "/b/runtime" }));
    const ui = await loadInterface();
    await ui.bootStudio();
    expect(text("splash-status")).toBe("The engine needs Python on this PC.");
    expect(text("splash-reason")).toBe(
      "The private Python runtime is missing from /b/runtime. Restore the backend package and restart.",
    );
  });
});

describe("watchdog", () => {
  it("marks the engine off, restarts it at most three times in a row, and reports it back", async () => {
    stored.set("zorv.comfy", "1");
    let up = true;
    host.on("engine_get", ({ path }) => (path === "/system_stats" && up ? STATS : Promise.reject("refused")));
    host.on("engine_health", () => ({
      up: false,
      child_alive: false,
      exit_code: 3,
      reason: "CUDA error: out of memory\n",
    }));
    const ui = await loadInterface();
    const boot = ui.bootStudio();
    await vi.advanceTimersByTimeAsync(1_000);
    await boot;
    const render = await ui.renderingLocalJob();
    up = false;
    for (let i = 0; i < 4; i++) {
      const tick = ui.watchdogTick();
      await vi.advanceTimersByTimeAsync(3_000);
      await tick;
    }
    expect(calls("engine_start")).toHaveLength(1 + 3);
    expect(text("engine-state")).toBe("Off");
    expect(el("chrome-engine").dataset.state).toBe("off");
    expect([render.status, render.error, render.engineLost]).toEqual(["failed", ENGINE_LOST_TEXT.comfy, true]);
    expect(host.notices[0]).toEqual({ title: "Tolvane", body: "Engine stopped: CUDA error: out of memory" });

    up = true;
    await ui.watchdogTick();
    expect(text("engine-state")).toBe("Ready");
    expect(logged()).toEqual(expect.arrayContaining(["watchdog: engine down", "watchdog: engine back"]));
  });

  it("keeps a lost engine in the foot when a page ends its work, and a start-up that finds it back restarts the row", async () => {
    stored.set("zorv.comfy", "1");
    let up = true;
    host.on("engine_get", ({ path }) => (path === "/system_stats" && up ? STATS : Promise.reject("refused")));
    host.on("engine_health", () => ({ up: false, child_alive: false, exit_code: 3, reason: "" }));
    const ui = await loadInterface();
    const { setEngineState } = await import("../frame/engine_state");
    const start = async () => {
      const boot = ui.bootStudio();
      await vi.advanceTimersByTimeAsync(1_000);
      await boot;
    };
    const tick = async () => {
      const ticked = ui.watchdogTick();
      await vi.advanceTimersByTimeAsync(3_000);
      await ticked;
    };
    await start();
    up = false;
    for (let i = 0; i < 4; i++) await tick();
    setEngineState("Ready"); // as the page whose job just failed
    expect([text("engine-state"), el("chrome-engine").dataset.state]).toEqual(["Off", "off"]);

    // Settings' Restart engine brings it back; a later loss is restarted again, not left off.
    up = true;
    await start();
    expect([text("engine-state"), ui.pageState.engineDown]).toEqual(["Ready", false]);
    const starts = calls("engine_start").length;
    up = false;
    await tick();
    expect(calls("engine_start")).toHaveLength(starts + 1);
  });
});

describe("start-screen texts", () => {
  it.each([
    ["Total VRAM 24564 MB\n[Prestartup] loading packs\n", "Preparing node packs"],
    ["Import times for custom nodes:", "Loading nodes"],
    ["Requested to load SDXL checkpoint", "Warming models"],
    ["Loading 3 new models", "Loading nodes"],
    ["  got prompt, model type EPS\n\n", "Warming models"],
    ["Starting server", "Opening engine port"],
    [`x${"y".repeat(120)}`, `x${"y".repeat(89)}`],
    ["", ""],
  ])("reads %j as %j", (tail, hint) => {
    expect(enginePhaseHint(tail)).toBe(hint);
  });

  it("keeps the last six detail lines and turns folders into input folders", () => {
    expect(failureReason("1\n2\n3\n4\n5\n6\n7\n8")).toBe("3\n4\n5\n6\n7\n8");
    expect(inputFolderOf("/home/u/back\\slash/ComfyUI/output")).toBe("/home/u/back\\slash/ComfyUI/input");
    expect(inputFolderOf("/home/u/Tolvane\\output")).toBe("/home/u/Tolvane\\output");
    expect(inputFolderOf("/home/u/Tolvane/output")).toBe("/home/u/Tolvane/input");
  });
});
