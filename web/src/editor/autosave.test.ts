import { describe, expect, it } from "vitest";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { AUTOSAVE_KEY, restoreAutosave, writeAutosave, type AutosaveStorage } from "./autosave";
import { addAsset, placeClip } from "./edit_ops";
import { newProject } from "./project";
import { serializeProject } from "./project_file";

class MemoryStorage implements AutosaveStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
}

const broken: AutosaveStorage = {
  getItem: () => {
    throw new Error("storage refused");
  },
  setItem: () => {
    throw new Error("quota exceeded");
  },
};

function project() {
  let p = addAsset(newProject("Saved"), "/m/here.mp4", "here.mp4", "video", 2, 640, 360, 24, true).project;
  p = addAsset(p, "/m/gone.png", "gone.png", "image", 0, 64, 64, 24, false).project;
  return placeClip(p, "t1", "a5", 0).project;
}

describe("autosave", () => {
  it("writes the project text under its key and ignores a storage that refuses", () => {
    const storage = new MemoryStorage();
    writeAutosave(storage, project());
    expect(storage.items.get(AUTOSAVE_KEY)).toBe(serializeProject(project()));
    expect(() => writeAutosave(broken, project())).not.toThrow();
  });

  it("restores the project after probing every asset again, naming the ones that are gone", async () => {
    const storage = new MemoryStorage();
    writeAutosave(storage, project());
    const probed: string[] = [];
    const restored = await restoreAutosave(storage, async (path) => {
      probed.push(path);
      if (path.includes("gone")) throw new Error("ffprobe could not read this file");
      return "{}";
    });
    expect(probed).toEqual(["/m/here.mp4", "/m/gone.png"]);
    expect(restored).toEqual({ kind: "restored", project: project(), repairs: [], missing: ["gone.png"] });
  });

  it("answers none without an autosave and refuses a damaged one with the reason", async () => {
    const probe = async () => "{}";
    expect(await restoreAutosave(new MemoryStorage(), probe)).toEqual({ kind: "none" });
    expect(await restoreAutosave(broken, probe)).toEqual({ kind: "none" });
    const storage = new MemoryStorage();
    storage.setItem(AUTOSAVE_KEY, serializeProject(project()).replace('"speed": 1', '"speed": -1'));
    expect(await restoreAutosave(storage, probe)).toEqual({
      kind: "refused",
      reason: "clip c8: speed must be a number between 0.1 and 8",
    });
  });

  it("probes through the program's editor_probe unless told otherwise", async () => {
    const host = new FakeHost().on("editor_probe", ({ path }) => {
      if (path === "/m/gone.png") throw new Error("ffprobe could not read this file");
      return "{}";
    });
    setHostTransport(host);
    try {
      const storage = new MemoryStorage();
      writeAutosave(storage, project());
      const restored = await restoreAutosave(storage);
      expect(restored.kind === "restored" && restored.missing).toEqual(["gone.png"]);
      expect(host.calls.map((c) => c.args.path)).toEqual(["/m/here.mp4", "/m/gone.png"]);
    } finally {
      setHostTransport(null);
    }
  });
});
