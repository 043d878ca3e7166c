import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { HostFailure, setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { freeEngineMemory, interruptEngine, readSystemStats } from "./engine_control";
import { nodeInfo, nodeInfoOrNone } from "./node_info";
import { outputUrl, setOutputRoot } from "./output_url";
import { safeUploadName, uploadInput } from "./upload";

let host: FakeHost;
const logged = () => host.calls.filter((c) => c.name === "applog").map((c) => c.args.line);

beforeEach(() => {
  host = new FakeHost().on("applog", () => null);
  setHostTransport(host);
});
afterEach(() => setHostTransport(null));

describe("node info", () => {
  it("asks once per known type, merges every type of the reply, and asks again for unknown types", async () => {
    host.on("engine_get", (args) => {
      if (args.path === "/object_info/Load%20It")
        return { status: 200, body: '{"Load It":{"output_node":true},"Extra":{}}' };
      if (args.path === "/object_info/Broken") return { status: 500, body: "" };
      return { status: 200, body: "{}" };
    });
    expect(await nodeInfo("Load It")).toEqual({ output_node: true });
    expect(await nodeInfo("Load It")).toEqual({ output_node: true });
    expect(await nodeInfo("Extra")).toEqual({});
    expect(await nodeInfo("Ghost")).toBeUndefined();
    expect(await nodeInfo("Ghost")).toBeUndefined();
    expect(host.calls.filter((c) => c.name === "engine_get")).toHaveLength(3);
    await expect(nodeInfo("Broken")).rejects.toThrow("object_info Broken: HTTP 500");
    expect(await nodeInfoOrNone("Broken")).toBeUndefined();
  });
});

describe("uploads", () => {
  it.each([
    ["shot.png", "shot.png"],
    ["/home/me/Pictures/shot.png", "shot.png"],
    ["old\\shot.png", "old\\shot.png"],
    ["../../ComfyUI/models/evil.safetensors", "evil.safetensors"],
    ["..", "upload"],
    ["a:b?.png", "a_b_.png"],
    ["", "upload"],
  ])("%s is sent as %s", (name, safe) => {
    expect(safeUploadName(name)).toBe(safe);
  });

  it("sends the file itself and answers subfolder/name", async () => {
    host.on("engine_upload", () => ({ status: 200, body: '{"name":"x.png","subfolder":"in","type":"input"}' }));
    const file = { name: "x.png", arrayBuffer: async () => new Uint8Array([0, 255, 104, 105]).buffer };
    expect(await uploadInput(file)).toBe("in/x.png");
    const sent = host.calls.at(-1)!.args;
    expect(sent.name).toBe("x.png");
    expect(new Uint8Array(await (sent.data as Blob).arrayBuffer())).toEqual(new Uint8Array([0, 255, 104, 105]));
    const picked = new File(["PNG"], "picked.png");
    await uploadInput(picked);
    expect(host.calls.at(-1)!.args.data).toBe(picked);
    host.on("engine_upload", () => ({ status: 200, body: '{"name":"x.png","subfolder":""}' }));
    expect(await uploadInput(file)).toBe("x.png");
    host.on("engine_upload", () => ({ status: 413, body: "y".repeat(250) }));
    await expect(uploadInput(file)).rejects.toThrow(
      new HostFailure(`upload failed: HTTP 413 ${"y".repeat(200)}`, "refused"),
    );
  });
});

describe("output addresses", () => {
  it.each([
    [{ filename: "a.png", subfolder: "", type: "output" }, "/z/Zor\\v/ComfyUI/output/a.png"],
    [{ name: "b.mp4", subfolder: "video" }, "/z/Zor\\v/ComfyUI/output/video/b.mp4"],
    [{ filename: "c.png", subfolder: "", type: "input" }, "/z/Zor\\v/ComfyUI/input/c.png"],
    [{ filename: "live_00001_.png", subfolder: "", type: "temp" }, "/z/Zor\\v/ComfyUI/temp/temp/live_00001_.png"],
    [{}, "/z/Zor\\v/ComfyUI/output"],
  ])("%j is read from %s", (item, path) => {
    setOutputRoot("/z/Zor\\v/ComfyUI/output");
    expect(outputUrl(item)).toBe(host.assetUrl(path));
  });
});

describe("engine control", () => {
  it("reads the system stats and logs the reason when it cannot", async () => {
    const body = JSON.stringify({
      system: { comfyui_version: "0.3.60" },
      devices: [{ name: "cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync", vram_total: 25_756_696_576 }],
    });
    host.on("engine_get", () => ({ status: 200, body }));
    expect(await readSystemStats()).toEqual({
      version: "0.3.60",
      device: "cuda:0 NVIDIA GeForce RTX 4090 : cudaMallocAsync",
      vram: 25_756_696_576,
    });
    host.on("engine_get", () => ({ status: 503, body: "starting" }));
    expect(await readSystemStats()).toBeUndefined();
    host.on("engine_get", () => ({ status: 200, body: "<html>" }));
    expect(await readSystemStats()).toBeUndefined();
    host.on("engine_get", () => {
      throw new Error("refused");
    });
    expect(await readSystemStats()).toBeUndefined();
    expect(logged()[0]).toBe("system_stats HTTP 503 starting");
    expect(logged()[1]).toMatch(/^systemStats failed: /);
    expect(logged()[2]).toBe("systemStats failed: refused");
  });

  it("freeing memory never fails; interrupting fails only when it cannot be sent", async () => {
    host.on("engine_post", () => {
      throw new Error("down");
    });
    await expect(freeEngineMemory()).resolves.toBeUndefined();
    await expect(interruptEngine()).rejects.toThrow("down");
    host.on("engine_post", () => ({ status: 500, body: "" }));
    await expect(interruptEngine()).resolves.toBeUndefined();
    expect(host.calls.filter((c) => c.name === "engine_post").map((c) => [c.args.path, c.args.json])).toEqual([
      ["/free", '{"unload_models":true,"free_memory":true}'],
      ["/interrupt", "{}"],
      ["/interrupt", "{}"],
    ]);
  });
});
