// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setOutputRoot } from "../../engines/comfy/output_url";
import { loadPageMarkup } from "../../frame/page_markup.test_support";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "../../host/fake_host";
import { need } from "../../ui/el";
import { wireDeliverPage } from "./deliver_page";

let host: FakeHost;
const message = () => need("dl-msg").textContent;
const options = () => [...need<HTMLSelectElement>("dl-src").options].map((o) => [o.textContent, o.value]);

async function answerReview(confirm: boolean): Promise<void> {
  await vi.waitFor(() => expect(document.querySelector(".zorv-modal")).not.toBeNull());
  const box = document.querySelector<HTMLInputElement>(".zorv-modal input[type=checkbox]")!;
  box.checked = true;
  box.dispatchEvent(new Event("change"));
  document.querySelectorAll<HTMLButtonElement>(".zorv-modal-buttons button")[confirm ? 1 : 0]!.click();
}

beforeEach(() => {
  loadPageMarkup();
  setOutputRoot("C:\\zorv\\output");
  host = new FakeHost().on("library", () => [
    { name: "film.MOV", subfolder: "", modified: 3, size: 1 },
    { name: "still.png", subfolder: "", modified: 2, size: 1 },
    { name: "beach.mp4", subfolder: "trip/day1", modified: 1, size: 1 },
  ]);
  setHostTransport(host);
});
afterEach(() => setHostTransport(null));

describe("the Deliver page", () => {
  it("lists every video of the library by its path, and stops without a file", async () => {
    host.on("library", () => []);
    wireDeliverPage();
    await vi.waitFor(() => expect(options()).toEqual([["No videos in the library", ""]]));
    need("dl-go").click();
    expect(message()).toBe("Pick a video first.");

    host.on("library", () => Promise.reject(new Error("root not found")));
    need("dl-refresh").click();
    await vi.waitFor(() => expect(options()).toEqual([["Open in the app to list files", ""]]));
  });

  it("exports with the chosen settings and reports the file even when the file manager cannot show it", async () => {
    host.on("export_video", () => "C:/zorv/output/exports/beach_h264_1.mp4");
    host.on("reveal", () => Promise.reject(new Error("no file manager")));
    wireDeliverPage();
    await vi.waitFor(() =>
      expect(options()).toEqual([
        ["film.MOV", "film.MOV"],
        ["beach.mp4", "trip/day1/beach.mp4"],
      ]),
    );
    need<HTMLSelectElement>("dl-src").value = "trip/day1/beach.mp4";
    need("dl-go").click();
    await answerReview(true);
    await vi.waitFor(() => expect(host.calls.some((c) => c.name === "reveal")).toBe(true));
    await Promise.resolve();
    expect(host.calls.find((c) => c.name === "export_video")?.args).toEqual({
      path: "C:/zorv/output/trip/day1/beach.mp4",
      codec: "h264",
      fps: 0,
      height: 0,
      quality: "19",
    });
    expect(message()).toBe("Saved C:/zorv/output/exports/beach_h264_1.mp4");
    expect(need<HTMLButtonElement>("dl-go").disabled).toBe(false);
  });

  it.each([
    [false, () => "x", "Export cancelled."],
    [
      true,
      () => Promise.reject(new Error("Export quality must be between 0 and 51")),
      "Export failed: Export quality must be between 0 and 51",
    ],
  ])("answers a review confirmed=%s with its message", async (confirm, exportVideo, text) => {
    host.on("export_video", exportVideo);
    wireDeliverPage();
    await vi.waitFor(() => expect(options()).toHaveLength(2));
    need("dl-go").click();
    await answerReview(confirm);
    await vi.waitFor(() => expect(message()).toBe(text));
    expect(host.calls.filter((c) => c.name === "export_video")).toHaveLength(confirm ? 1 : 0);
  });
});
