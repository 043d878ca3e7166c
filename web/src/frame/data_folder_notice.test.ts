// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { useStorage, writeText } from "../core/storage";
import { setHostTransport } from "../host/bridge";
import { FakeHost } from "../host/fake_host";
import { need } from "../ui/el";
import { wireDataFolderNotice } from "./data_folder_notice";
import { loadPageMarkup } from "./page_markup.test_support";

const flush = () => new Promise((r) => setTimeout(r, 0));
const shown = () => (need("data-notice").hidden ? null : need("data-notice-text").textContent);
const full = () => {
  throw new DOMException("full", "QuotaExceededError");
};

type Folder = "writable" | "read-only" | "cannot be made";

async function wire(folder: Folder, storeFull: boolean): Promise<void> {
  const kept = new Map<string, string>();
  useStorage({ getItem: (k) => kept.get(k) ?? null, setItem: storeFull ? full : (k, v) => void kept.set(k, v) });
  setHostTransport(
    new FakeHost().on("data_folder", () => ({
      folder: "/home/ann/.local/share/Tolvane",
      read_only: folder === "read-only",
      cannot_make: folder === "cannot be made",
    })),
  );
  loadPageMarkup();
  wireDataFolderNotice();
  await flush();
}

afterEach(() => {
  useStorage(null);
  setHostTransport(null);
});

describe("the data folder notice", () => {
  it.each([
    ["a folder that can be written, with storage that keeps", "writable", false, null],
    [
      "a read-only folder",
      "read-only",
      false,
      "Tolvane cannot save to /home/ann/.local/share/Tolvane (read-only): settings and the Editor's autosave will not be kept after you close it.",
    ],
    [
      "a folder that cannot be created",
      "cannot be made",
      false,
      "Tolvane cannot save to /home/ann/.local/share/Tolvane (it cannot be created): settings and the Editor's autosave will not be kept after you close it.",
    ],
    [
      "storage that refuses a write",
      "writable",
      true,
      "Tolvane cannot save to /home/ann/.local/share/Tolvane (no space left): settings and the Editor's autosave will not be kept after you close it.",
    ],
  ] as [string, Folder, boolean, string | null][])("for %s", async (_what, folder, storeFull, expected) => {
    await wire(folder, storeFull);
    writeText("zorv.layout", "simple");
    writeText("zorv.layout", "pro");
    expect(shown()).toBe(expected);
  });

  it("is said once and goes when dismissed", async () => {
    await wire("read-only", true);
    writeText("zorv.layout", "simple");
    need("data-notice-close").click();
    writeText("zorv.layout", "pro");
    expect(shown()).toBeNull();
  });
});
