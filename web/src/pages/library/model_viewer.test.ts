// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoxGeometry, Group, Mesh, MeshBasicMaterial, MeshStandardMaterial, type Material } from "three";

// The renderer and loader stand in for WebGL and the file: the test sees what the viewer releases and
// decides when a model arrives.
const fakes = vi.hoisted(() => ({
  renderers: [] as { dispose: () => void; forceContextLoss: () => void }[],
  loads: [] as { url: string; done: (gltf: { scene: unknown }) => void; fail: (e: unknown) => void }[],
}));
vi.mock("three", async (original) => {
  const three = await original<typeof import("three")>();
  class FakeRenderer {
    readonly domElement = document.createElement("canvas");
    dispose = vi.fn();
    forceContextLoss = vi.fn();
    constructor() {
      fakes.renderers.push(this);
    }
    setPixelRatio() {}
    setSize() {}
    render() {}
  }
  return { ...three, WebGLRenderer: FakeRenderer };
});
vi.mock("three/examples/jsm/loaders/GLTFLoader.js", () => ({
  GLTFLoader: class {
    load(url: string, done: (gltf: { scene: unknown }) => void, _progress: unknown, fail: (e: unknown) => void) {
      fakes.loads.push({ url, done, fail });
    }
  },
}));

import { openModelViewer } from "./model_viewer";

const overlays = () => document.querySelectorAll(".viewer-overlay");
const message = () => document.querySelector(".viewer-msg")!.textContent;
const look = () => document.querySelector<HTMLSelectElement>(".viewer-overlay select")!;

function cube(): { scene: Group; mesh: Mesh<BoxGeometry, Material> } {
  const mesh = new Mesh<BoxGeometry, Material>(new BoxGeometry(2, 2, 2), new MeshStandardMaterial());
  return { scene: new Group().add(mesh), mesh };
}

beforeEach(() => {
  fakes.renderers.length = 0;
  fakes.loads.length = 0;
});
afterEach(() => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));

describe("the 3D viewer", () => {
  it("counts the triangles, and applies a look chosen while the model loaded", async () => {
    const opened = openModelViewer("http://127.0.0.1:1/a.glb", "a.glb");
    // The overlay is there before the viewer's code has arrived.
    expect([overlays().length, message()]).toEqual([1, "Loading…"]);
    await opened;
    expect(overlays()[0]!.getAttribute("aria-label")).toBe("3D model a.glb");
    look().value = "wire";
    look().dispatchEvent(new Event("change"));
    const { scene, mesh } = cube();
    fakes.loads[0]!.done({ scene });
    expect(message()).toBe("12 triangles");
    expect((mesh.material as MeshBasicMaterial).wireframe).toBe(true);
  });

  it("shows a model without a mesh, and says when loading fails", async () => {
    await openModelViewer("http://127.0.0.1:1/empty.glb", "empty.glb");
    fakes.loads[0]!.done({ scene: new Group() });
    expect(message()).toBe("0 triangles");
    await openModelViewer("http://127.0.0.1:1/bad.glb", "bad.glb");
    fakes.loads[1]!.fail(new Error("THREE.GLTFLoader: Unsupported asset."));
    expect(message()).toBe("Could not load the model: THREE.GLTFLoader: Unsupported asset.");
  });

  it.each([
    new RangeError("Length out of range of buffer"),
    new RangeError("Out of bounds access"),
    new RangeError("Maximum call stack size exceeded."),
    new SyntaxError("JSON Parse error: Unexpected EOF"),
  ])("says the model file is damaged when the loader's reading fails with %s", async (failure) => {
    await openModelViewer("http://127.0.0.1:1/bad.glb", "bad.glb");
    fakes.loads[0]!.fail(failure);
    expect(message()).toBe("Could not load the model: the file is damaged.");
  });

  it("closes the first viewer when a second opens, releasing its renderer and model", async () => {
    await openModelViewer("http://127.0.0.1:1/a.glb", "a.glb");
    const { scene, mesh } = cube();
    fakes.loads[0]!.done({ scene });
    const freed = [vi.spyOn(mesh.geometry, "dispose"), vi.spyOn(mesh.material, "dispose")];
    await openModelViewer("http://127.0.0.1:1/b.glb", "b.glb");
    expect(overlays()).toHaveLength(1);
    expect(overlays()[0]!.getAttribute("aria-label")).toBe("3D model b.glb");
    const first = fakes.renderers[0]!;
    expect(first.dispose).toHaveBeenCalledOnce();
    expect(first.forceContextLoss).toHaveBeenCalledOnce();
    for (const spy of freed) expect(spy).toHaveBeenCalled();
  });

  it("releases a model that arrives after Close, and Escape closes only the viewer", async () => {
    const lightbox = vi.fn();
    document.addEventListener("keydown", lightbox);
    await openModelViewer("http://127.0.0.1:1/a.glb", "a.glb");
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    document.removeEventListener("keydown", lightbox);
    expect(overlays()).toHaveLength(0);
    expect(lightbox).not.toHaveBeenCalled();
    const { scene, mesh } = cube();
    const freed = vi.spyOn(mesh.geometry, "dispose");
    fakes.loads[0]!.done({ scene });
    expect(freed).toHaveBeenCalled();
  });

  it("makes no renderer when closed before the viewer's code arrives", async () => {
    const opened = openModelViewer("http://127.0.0.1:1/a.glb", "a.glb");
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    await opened;
    expect([overlays().length, fakes.renderers.length, fakes.loads.length]).toEqual([0, 0, 0]);
  });
});
