// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LibraryEntry } from "../../core/library_listing";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { need } from "../../ui/el";
import { wireFairlightPage } from "./fairlight_page";

let host: FakeHost;
const entry = (name: string): LibraryEntry => ({ name, subfolder: "", modified: 1, size: 1 });
const options = (id: string) => [...need<HTMLSelectElement>(id).options].map((o) => o.value);
/** Lets every answer already given reach the page. */
const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  loadPageMarkup();
  host = new FakeHost().on("sound_files", () => [entry("new.wav"), entry("old.mp4")]);
  setHostTransport(host);
});
afterEach(() => setHostTransport(null));

describe("the Fairlight page", () => {
  it("fills both source lists from the sound listing when shown, and only from its newest answer", async () => {
    wireFairlightPage();
    await settle();
    expect(host.calls).toEqual([]);
    need("fairlight").classList.add("on");
    await vi.waitFor(() => expect(options("fl-esrc")).toEqual(["new.wav", "old.mp4"]));
    expect(options("fl-src")).toEqual(["new.wav", "old.mp4"]);

    let answerLate: (entries: LibraryEntry[]) => void = () => undefined;
    host.on("sound_files", () => new Promise((resolve) => (answerLate = resolve)));
    need("fl-refresh").click();
    host.on("sound_files", () => [entry("newest.wav")]);
    need("fl-refresh").click();
    await vi.waitFor(() => expect(options("fl-src")).toEqual(["newest.wav"]));
    answerLate([entry("stale.wav")]);
    await settle();
    expect(options("fl-src")).toEqual(["newest.wav"]);
    expect(options("fl-esrc")).toEqual(["newest.wav"]);
  });

  it("stops a tool at its check without a job, its button usable", async () => {
    host.on("sound_files", () => []);
    wireFairlightPage();
    need("fairlight").classList.add("on");
    await vi.waitFor(() => expect(options("fl-src")).toEqual([""]));
    need("fl-enh").click();
    expect(need("fl-enh-msg").textContent).toBe("Pick a file.");
    need("fl-speak").click();
    expect(need("fl-speak-msg").textContent).toBe("Write a script first.");
    expect(need<HTMLButtonElement>("fl-speak").disabled).toBe(false);
    expect(host.calls.map((c) => c.name)).toEqual(["sound_files"]);
  });
});
