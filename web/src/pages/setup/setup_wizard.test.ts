// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost } from "../../host/fake_host";
import { progressPercent, progressText } from "./setup_progress";

const DATA = "/home/u/.local/share/Tolvane";
const MODEL_URL =
  "https://huggingface.co/Comfy-Org/Flux-2-Klein-4B/resolve/main/split_files/diffusion_models/flux-2-klein-4b.safetensors";

describe("progress display", () => {
  it.each([
    [{ stage: "download", name: "ffmpeg", done: 4_194_304, total: 0 }, 0, "Downloading ffmpeg: 4.2 MB"],
    [{ stage: "download", name: "m", done: 0, total: 340_000 }, 0, "Downloading m: 0 bytes of 340 KB"],
    [{ stage: "download", name: "m", done: 999_999, total: 0 }, 0, "Downloading m: 1.0 MB"],
    [{ stage: "download", name: "m", done: 999_949_999, total: 0 }, 0, "Downloading m: 999.9 MB"],
    [{ stage: "download", name: "m", done: 1e9, total: 4e9 }, 25, "Downloading m: 1.0 GB of 4.0 GB"],
    [{ stage: "download", name: "m", done: 5e9, total: 4e9 }, 100, "Downloading m: 5.0 GB of 4.0 GB"],
    [{ stage: "verify", name: "Python runtime", done: 0, total: 0 }, 0, "Checking Python runtime…"],
    [{ stage: "unpack", name: "ffmpeg", done: 0, total: 0 }, 0, "Unpacking ffmpeg…"],
    [{ stage: "done", name: "ffmpeg", done: 0, total: 0 }, 100, "ffmpeg ready"],
  ])("%j fills %d%% and reads %s", (event, percent, text) => {
    expect(progressPercent(event)).toBe(percent);
    expect(progressText(event)).toBe(text);
  });
});

describe("setup wizard", () => {
  let host: FakeHost;
  let interrupted = false;
  let runtime: boolean;
  let found: boolean;
  let done: number;

  async function mount() {
    vi.resetModules();
    (await import("../../core/storage")).useStorage({
      getItem: (k) => (k === "zorv.domain" ? "http://127.0.0.1:7000" : null),
      setItem: () => undefined,
    });
    (await import("../../host/bridge")).setHostTransport(host);
    const wizard = await import("./setup_wizard");
    const container = document.createElement("div");
    document.body.replaceChildren(container);
    const again = () => wizard.setupWizard(container, () => void done++);
    again();
    await settle();
    return again;
  }
  const q = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
  const text = (id: string) => q(id).textContent;
  const settle = () => new Promise((r) => setTimeout(r, 0));
  const calls = (name: string) => host.calls.filter((c) => c.name === name);
  const disabled = () => [q<HTMLButtonElement>("su-rt").disabled, q<HTMLButtonElement>("su-dl").disabled];

  beforeEach(() => {
    runtime = false;
    interrupted = false;
    found = false;
    done = 0;
    host = new FakeHost()
      .on("setup_state", () => ({ data: DATA, runtime, models: `${DATA}/models`, interrupted }))
      .on("root_check", () => ({ found, root: found ? DATA : "", python: found, python_home: "" }))
      .on("setup_ffmpeg", () => `${DATA}/ffmpeg`)
      .on("setup_model", ({ rel }) => `${DATA}/models/${String(rel)}`);
  });

  it("says when this start found the last download cut short, until something else is said", async () => {
    interrupted = true;
    await mount();
    expect(text("su-msg")).toBe("The last download was interrupted; it starts again from the beginning.");
    q("su-dl").click();
    await settle();
    expect(text("su-msg")).toBe("Models ready.");
  });

  it("shows the panel for a data folder without the engine", async () => {
    await mount();
    expect(text("su-state")).toBe(`Engine not installed. Files go to ${DATA}`);
    expect(disabled()).toEqual([false, false]);
    expect(text("su-models")).toBe(" FLUX.2 klein 4B (image) · 7.8 GB · Apache-2.0");
    expect(q<HTMLInputElement>("su-models").querySelector("input")?.checked).toBe(true);
    expect(q("su-tok").getAttribute("placeholder")).toBe("Hugging Face token (only for gated models)");
    expect(done).toBe(0);
  });

  it("with the engine already installed hands back once, only when start-up will find it", async () => {
    runtime = true;
    found = true;
    await mount();
    expect(text("su-state")).toBe(`Engine installed in ${DATA}`);
    expect(disabled()).toEqual([true, false]);
    expect(done).toBe(1);
  });

  it("says what is missing instead of handing back when start-up would not find the engine", async () => {
    runtime = true;
    await mount();
    expect(done).toBe(0);
    expect(text("su-msg")).toBe(`The engine is installed in ${DATA}, but start-up does not find it yet.`);
  });

  it("installs the engine from the service's manifest with both buttons disabled meanwhile, then hands back", async () => {
    let finish: (v: unknown) => void = () => undefined;
    host.on("setup_runtime", () => new Promise((r) => (finish = r)));
    await mount();
    q("su-rt").click();
    await settle();
    expect(text("su-msg")).toBe("Starting…");
    expect(disabled()).toEqual([true, true]);
    q("su-rt").click();
    q("su-dl").click();
    host.emit("setup-progress", { stage: "download", name: "Python runtime", done: 50, total: 200 });
    expect(q("su-bar").style.width).toBe("25%");
    expect(text("su-msg")).toBe("Downloading Python runtime: 50 bytes of 200 bytes");
    runtime = true;
    found = true;
    finish(`${DATA}/runtime`);
    await settle();
    expect(calls("setup_runtime").map((c) => c.args)).toEqual([
      { manifestUrl: "http://127.0.0.1:7000/api/update/latest.json" },
    ]);
    expect(calls("setup_ffmpeg")).toEqual([]);
    expect(text("su-state")).toBe(`Engine installed in ${DATA}`);
    expect(disabled()).toEqual([true, false]);
    expect(done).toBe(1);
  });

  it("shows a failing runtime installation's text beside an empty bar and enables the buttons again", async () => {
    let fail: (e: Error) => void = () => undefined;
    host.on("setup_runtime", () => new Promise((_, reject) => (fail = reject)));
    await mount();
    host.emit("setup-progress", { stage: "done", name: "ffmpeg", done: 0, total: 0 });
    q("su-rt").click();
    expect([text("su-msg"), q("su-bar").style.width]).toEqual(["Starting…", "0%"]);
    host.emit("setup-progress", { stage: "download", name: "Python runtime", done: 150, total: 200 });
    fail(new Error("Download interrupted: Failure when receiving data from the peer"));
    await settle();
    expect(text("su-msg")).toBe("Download interrupted: Failure when receiving data from the peer");
    expect(q("su-bar").style.width).toBe("0%");
    expect(disabled()).toEqual([false, false]);
    expect(done).toBe(0);
  });

  it("installs ffmpeg and the ticked models, sending the typed token with every row, gated or not", async () => {
    await mount();
    q<HTMLInputElement>("su-tok").value = "  hf_secret  ";
    q("su-dl").click();
    await settle();
    expect(text("su-msg")).toBe("Models ready.");
    expect(calls("setup_model").map((c) => c.args)).toEqual([
      {
        url: MODEL_URL,
        rel: "diffusion_models/flux-2-klein-4b.safetensors",
        sha256: "ec3d4e733a771f61c052fb4856c48b336c55eaf2c65487c2a1faeb9bbda7a343",
        token: "hf_secret",
        bytes: 7_751_105_712,
      },
    ]);

    q<HTMLInputElement>("su-tok").value = "   ";
    q("su-dl").click();
    await settle();
    expect(calls("setup_model")[1]!.args.token).toBeNull();
  });

  it.each<["setup_ffmpeg" | "setup_model", string]>([
    ["setup_ffmpeg", "ffmpeg: The ffmpeg download site could not be reached."],
    ["setup_model", "FLUX.2 klein 4B (image): HTTP 404 from the server."],
  ])("a failing %s stops the action with %s", async (command, message) => {
    host.on(command, () =>
      Promise.reject(
        new Error(
          command === "setup_ffmpeg" ? "The ffmpeg download site could not be reached." : "HTTP 404 from the server.",
        ),
      ),
    );
    await mount();
    q("su-dl").click();
    await settle();
    expect(text("su-msg")).toBe(message);
    expect(disabled()).toEqual([false, false]);
  });

  it("with every box cleared installs ffmpeg only", async () => {
    await mount();
    q("su-models").querySelector<HTMLInputElement>("input")!.checked = false;
    q("su-dl").click();
    await settle();
    expect(calls("setup_ffmpeg")).toHaveLength(1);
    expect(calls("setup_model")).toEqual([]);
    expect(text("su-msg")).toBe("Models ready.");
  });

  it("keeps one progress listener across mounts, drawing on the newest panel", async () => {
    const active = new Set<unknown>();
    const listen = host.listen.bind(host);
    host.listen = (event, handler) => {
      const off = listen(event, handler);
      active.add(handler);
      return () => {
        active.delete(handler);
        off();
      };
    };
    const again = await mount();
    again();
    await settle();
    expect(active.size).toBe(1);
    host.emit("setup-progress", { stage: "done", name: "ffmpeg", done: 0, total: 0 });
    expect(text("su-msg")).toBe("ffmpeg ready");
    expect(q("su-bar").style.width).toBe("100%");
  });
});
