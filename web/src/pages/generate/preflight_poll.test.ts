// @vitest-environment happy-dom
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { useStorage } from "../../core/storage";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { need } from "../../ui/el";
import { assembleFrame } from "../../frame/assemble";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { wireGeneratePage } from "./wire_generate";

const answers: ((reply: { status: number; body: string }) => void)[] = [];
const host = new FakeHost().on("native_get", () => new Promise((resolve) => answers.push(resolve)));
const reads = () => host.calls.filter((c) => c.name === "native_get").length;
const show = (page: string) => document.querySelector<HTMLElement>(`#nav a[data-page="${page}"]`)!.click();

beforeAll(() => {
  vi.useFakeTimers();
  useStorage(null);
  setHostTransport(host);
  loadPageMarkup();
  assembleFrame();
  wireGeneratePage();
  need("app").hidden = false;
  const source = need<HTMLSelectElement>("generation-source");
  source.value = "native";
  source.dispatchEvent(new Event("change"));
});

afterAll(() => {
  vi.useRealTimers();
  setHostTransport(null);
});

it("reads the engine's health one call at a time, and not while the panel cannot be seen", async () => {
  await vi.advanceTimersByTimeAsync(8000);
  expect(reads()).toBe(1);
  // A stalled engine: no answer, so no second call however long it takes.
  await vi.advanceTimersByTimeAsync(80_000);
  expect(reads()).toBe(1);
  answers.shift()!({ status: 200, body: JSON.stringify({ state: "loading", active: "flux3-klein" }) });
  await vi.advanceTimersByTimeAsync(0);
  expect(need("preflight-body").textContent).toContain("Engine is loading.");
  await vi.advanceTimersByTimeAsync(8000);
  expect(reads()).toBe(2);
  answers.shift()!({ status: 503, body: "" });

  show("library");
  await vi.advanceTimersByTimeAsync(40_000);
  expect(reads()).toBe(2);
  show("generate");
  await vi.advanceTimersByTimeAsync(8000);
  expect(reads()).toBe(3);
});
