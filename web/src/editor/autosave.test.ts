import { afterEach, describe, expect, it } from "vitest";
import { STORAGE_KEYS, useStorage } from "../core/storage";
import { HostFailure, setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { AutosaveWriter, restoreAutosave, type AutosaveStore, type TakenAutosave } from "./autosave";
import { addAsset, placeClip } from "./edit_ops";
import { newProject } from "./project";
import { serializeProject } from "./project_file";

/** The program's autosave files in memory: a take moves the text aside until the next put. */
class MemoryAutosave implements AutosaveStore {
  text: string | null = null;
  restoring: string | null = null;
  readonly kept: string[] = [];
  refuse: HostFailure | null = null;

  async take(): Promise<TakenAutosave> {
    if (this.restoring !== null) {
      this.kept.push(this.restoring);
      this.restoring = null;
      return { text: null, kept: `/data/editor/kept-${this.kept.length}.zorvedit`, reason: "it hung" };
    }
    this.restoring = this.text;
    this.text = null;
    return { text: this.restoring, kept: null, reason: null };
  }

  async put(text: string): Promise<void> {
    await Promise.resolve();
    if (this.refuse) throw this.refuse;
    this.text = text;
    this.restoring = null;
  }

  async keep(): Promise<string> {
    this.kept.push(this.restoring ?? "");
    this.restoring = null;
    return `/data/editor/kept-${this.kept.length}.zorvedit`;
  }
}

/** Frames painted when the test says: the writer's later work waits for them. */
class Frames {
  private queued: (() => void)[] = [];
  readonly later = (work: () => void): void => void this.queued.push(work);

  get waiting(): number {
    return this.queued.length;
  }

  paint(): void {
    const due = this.queued;
    this.queued = [];
    for (const work of due) work();
  }
}

/** The names of the projects put into the store, in order. */
function namesPut(store: MemoryAutosave): string[] {
  const names: string[] = [];
  const put = store.put.bind(store);
  store.put = (text) => {
    names.push(JSON.parse(text).name);
    return put(text);
  };
  return names;
}

const flushPromises = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function project(name = "Saved") {
  const p = addAsset(newProject(name), "/m/here.mp4", "here.mp4", "video", 2, 640, 360, 24, true).project;
  return placeClip(p, "t1", "a5", 0).project;
}

afterEach(() => {
  useStorage(null);
  setHostTransport(null);
});

describe("autosave", () => {
  it("restores the project the writer wrote, and a restore that never ended is set aside once", async () => {
    const store = new MemoryAutosave();
    const writer = new AutosaveWriter(store, () => undefined);
    writer.write(project());
    await writer.settled();
    expect(await restoreAutosave(store)).toEqual({ kind: "restored", project: project(), repairs: [] });
    // No write followed (the page hung on the project): the next start does not try it again.
    expect(await restoreAutosave(store)).toEqual({
      kind: "set-aside",
      message: "The autosaved project could not be restored: it hung; it was kept as /data/editor/kept-1.zorvedit",
    });
    expect(store.kept.map((text) => JSON.parse(text) as unknown)).toEqual([JSON.parse(serializeProject(project()))]);
    expect(await restoreAutosave(store)).toEqual({ kind: "none" });
  });

  it("keeps a refused project under its own name with the field named", async () => {
    const store = new MemoryAutosave();
    store.text = serializeProject(project()).replace('"duration": 48', '"duration": 9007199254740991');
    expect(await restoreAutosave(store)).toEqual({
      kind: "set-aside",
      message:
        "The autosaved project could not be restored: clip c7: duration must be a whole number between 1 and 1036800 " +
        "(12 hours at 24 fps); it was kept as /data/editor/kept-1.zorvedit",
    });
    expect(await restoreAutosave(store)).toEqual({ kind: "none" });
  });

  it("moves an autosave from the page's storage of an earlier version into the program's file", async () => {
    const items = new Map<string, string>([[STORAGE_KEYS.editorAutosave, serializeProject(project("Older"))]]);
    useStorage({
      getItem: (k) => items.get(k) ?? null,
      setItem: (k, v) => void items.set(k, v),
      removeItem: (k) => void items.delete(k),
    });
    const store = new MemoryAutosave();
    const restored = await restoreAutosave(store);
    expect(restored.kind === "restored" && restored.project.name).toBe("Older");
    expect(items.size).toBe(0);
  });

  it("writes after the frame, only the newest of quick edits, and says once that writing fails", async () => {
    const store = new MemoryAutosave();
    const puts = namesPut(store);
    const failures: string[] = [];
    const frames = new Frames();
    const writer = new AutosaveWriter(
      store,
      (reason) => failures.push(reason),
      () => failures.push("recovered"),
      frames.later,
    );
    writer.write(project("a"));
    writer.write(project("b"));
    expect(puts).toEqual([]);
    frames.paint();
    // Edits while "b" is on its way wait for it, and then for a frame.
    for (const name of ["c", "d"]) writer.write(project(name));
    await flushPromises();
    expect(puts).toEqual(["b"]);
    frames.paint();
    await writer.settled();
    expect(puts).toEqual(["b", "d"]);
    expect(frames.waiting).toBe(0);
    // The program's failure of a full disk, as its bridge hands it over.
    const full = "There is no space left on the disk that holds /data/editor/autosave.zorvedit.";
    store.refuse = new HostFailure(full, "no_space", "/data/editor/autosave.zorvedit");
    writer.write(project("e"));
    await writer.settled();
    writer.write(project("f"));
    await writer.settled();
    expect(failures).toEqual([full]);
    store.refuse = null;
    writer.write(project("g"));
    await writer.settled();
    expect(JSON.parse(store.text!).name).toBe("g");
    expect(failures).toEqual([full, "recovered"]);
  });

  it("writes at once what waits when the page goes away, and every edit after it", async () => {
    const store = new MemoryAutosave();
    const puts = namesPut(store);
    const writer = new AutosaveWriter(store, () => undefined, undefined, new Frames().later);
    writer.write(project("a"));
    writer.flush();
    expect(puts).toEqual(["a"]);
    writer.write(project("b"));
    await flushPromises();
    expect(puts).toEqual(["a", "b"]);
    expect(JSON.parse(store.text!).name).toBe("b");
  });

  it("reaches the program through its three autosave commands", async () => {
    const text = serializeProject(project());
    const host = new FakeHost().on("editor_autosave_get", () => ({ text, kept: null, reason: null }));
    setHostTransport(host);
    const restored = await restoreAutosave();
    expect(restored.kind).toBe("restored");
    expect(host.calls.map((c) => c.name)).toEqual(["editor_autosave_get"]);
  });
});
