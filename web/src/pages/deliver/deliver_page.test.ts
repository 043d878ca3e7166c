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
  setOutputRoot("/home/me/zorv/output");
  host = new FakeHost().on("library", () => [
    { name: "film.MOV", subfolder: "", modified: 3, size: 1 },
    { name: "still.png", subfolder: "", modified: 2, size: 1 },
    { name: "beach.mp4", subfolder: "trip/day1", modified: 1, size: 1 },
  ]);
  setHostTransport(host);
});
afterEach(() => setHostTransport(null));

/** The page lists the library when it is shown, as the frame shows it. */
function showDeliverPage(): void {
  wireDeliverPage();
  need("deliver").classList.add("on");
}

describe("the Deliver page", () => {
  it("lists every video of the library by its path, and stops without a file", async () => {
    host.on("library", () => []);
    showDeliverPage();
    await vi.waitFor(() => expect(options()).toEqual([["No videos in the library", ""]]));
    need("dl-go").click();
    expect(message()).toBe("Pick a video first.");

    host.on("library", () => Promise.reject(new Error("root not found")));
    need("dl-refresh").click();
    await vi.waitFor(() => expect(options()).toEqual([["Open in the app to list files", ""]]));
  });

  it("exports with the chosen settings and reports the file even when the file manager cannot show it", async () => {
    host.on("export_video", () => "/home/me/zorv/output/exports/beach_h264_1.mp4");
    host.on("reveal", () => Promise.reject(new Error("no file manager")));
    showDeliverPage();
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
      path: "/home/me/zorv/output/trip/day1/beach.mp4",
      codec: "h264",
      fps: 0,
      height: 0,
      quality: "19",
    });
    expect(message()).toBe("Saved /home/me/zorv/output/exports/beach_h264_1.mp4");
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
    showDeliverPage();
    await vi.waitFor(() => expect(options()).toHaveLength(2));
    need("dl-go").click();
    await answerReview(confirm);
    await vi.waitFor(() => expect(message()).toBe(text));
    expect(host.calls.filter((c) => c.name === "export_video")).toHaveLength(confirm ? 1 : 0);
  });

  it("leaves the message as it was when Escape closes the review, and exports nothing", async () => {
    showDeliverPage();
    await vi.waitFor(() => expect(options()).toHaveLength(2));
    need("dl-msg").textContent = "Saved earlier.mp4";
    need("dl-go").click();
    await vi.waitFor(() => expect(document.querySelector(".zorv-modal")).not.toBeNull());
    const box = document.querySelector(".zorv-modal input")!;
    box.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await vi.waitFor(() => expect(document.querySelector(".zorv-modal")).toBeNull());
    await Promise.resolve();
    expect(message()).toBe("Saved earlier.mp4");
    expect(host.calls.some((c) => c.name === "export_video")).toBe(false);
  });

  it("shows the folder of names that several folders hold", async () => {
    host.on("library", () => [
      { name: "long.mp4", subfolder: "exports", modified: 3, size: 1 },
      { name: "long.mp4", subfolder: "", modified: 2, size: 1 },
      { name: "short.mp4", subfolder: "trip", modified: 1, size: 1 },
    ]);
    showDeliverPage();
    await vi.waitFor(() =>
      expect(options()).toEqual([
        ["long.mp4 (exports)", "exports/long.mp4"],
        ["long.mp4 (output folder)", "long.mp4"],
        ["short.mp4", "trip/short.mp4"],
      ]),
    );
  });

  it("names the encoder each codec runs once the page is first shown", async () => {
    const codecs = () => [...need<HTMLSelectElement>("dl-codec").options].map((o) => o.textContent);
    const row = (codec: string, label: string, nvenc: string, encoder: string) => ({
      codec,
      label,
      nvenc,
      encoder,
      container: codec === "prores" ? "mov" : "mp4",
    });
    host.on("export_encoders", () => [
      row("h264", "H.264", "h264_nvenc", "h264_nvenc"),
      row("hevc", "HEVC", "hevc_nvenc", "libx265"),
      row("av1", "AV1", "av1_nvenc", "libsvtav1"),
      row("prores", "ProRes HQ", "", "prores_ks"),
    ]);
    wireDeliverPage();
    expect(codecs()).toEqual(["H.264", "HEVC", "AV1", "ProRes HQ"]);
    await Promise.resolve();
    expect(host.calls.filter((c) => c.name === "library")).toHaveLength(0);
    need("deliver").classList.add("on");
    await vi.waitFor(() =>
      expect(codecs()).toEqual(["H.264 (NVENC)", "HEVC (CPU, libx265)", "AV1 (CPU, libsvtav1)", "ProRes HQ"]),
    );
    need("deliver").classList.remove("on");
    await Promise.resolve();
    need("deliver").classList.add("on");
    await vi.waitFor(() => expect(host.calls.filter((c) => c.name === "library")).toHaveLength(2));
    expect(host.calls.filter((c) => c.name === "export_encoders")).toHaveLength(1);
  });

  it("says what Open output folder did", async () => {
    const folder = () => need("dl-omsg").textContent;
    host.on("open_output_folder", () => null);
    wireDeliverPage();
    need("dl-open").click();
    await vi.waitFor(() => expect(folder()).toBe("Opened /home/me/zorv/output in the file manager."));
    host.on("open_output_folder", () => Promise.reject(new Error("xdg-open did not start")));
    need("dl-open").click();
    await vi.waitFor(() => expect(folder()).toBe("Could not open the output folder: xdg-open did not start"));
  });
});
