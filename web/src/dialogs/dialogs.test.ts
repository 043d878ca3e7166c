// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { MODEL_LICENCES, showModelLicences } from "./licence_dialog";
import { reviewBeforeExport } from "./review_dialog";

function buttons(): Record<string, HTMLButtonElement> {
  return Object.fromEntries([...document.querySelectorAll("button")].map((b) => [b.textContent ?? "", b]));
}

function checkbox(): HTMLInputElement {
  const box = document.querySelector<HTMLInputElement>("input[type=checkbox]");
  if (!box) throw new Error("no check box");
  return box;
}

function toggle(box: HTMLInputElement, on: boolean): void {
  box.checked = on;
  box.dispatchEvent(new Event("change"));
}

function escapeFrom(element: Element): void {
  element.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
}

describe("reviewBeforeExport", () => {
  afterEach(() => document.body.replaceChildren());

  it("enables Continue only while the box is ticked and answers yes", async () => {
    const answer = reviewBeforeExport("this timeline");
    const box = checkbox();
    expect(document.activeElement).toBe(box);
    const go = buttons()["Continue to export"]!;
    expect(go.disabled).toBe(true);
    go.click();
    toggle(box, true);
    expect(go.disabled).toBe(false);
    toggle(box, false);
    expect(go.disabled).toBe(true);
    toggle(box, true);
    go.click();
    expect(await answer).toBe(true);
    expect(document.querySelector(".zorv-modal")).toBeNull();
  });

  it("shows the given name as written, never as markup, and Cancel answers no", async () => {
    const answer = reviewBeforeExport("<b>clip</b> & <img src=x>.mp4");
    const dialog = document.querySelector("[role=dialog]");
    expect(dialog?.getAttribute("aria-modal")).toBe("true");
    expect(dialog?.querySelector("strong")?.textContent).toBe("<b>clip</b> & <img src=x>.mp4");
    expect(dialog?.querySelector("img")).toBeNull();
    expect(dialog?.querySelector("p")?.textContent).toBe(
      "You are about to export <b>clip</b> & <img src=x>.mp4. Some models in Tolvane (FLUX 3 Image Klein) only allow commercial use of their output if you check it first.",
    );
    buttons()["Cancel"]!.click();
    expect(await answer).toBe(false);
  });

  it("closes on Escape from inside without an answer, and ignores clicks on the backdrop", async () => {
    const answer = reviewBeforeExport("film.mp4");
    const backdrop = document.querySelector<HTMLElement>(".zorv-modal")!;
    backdrop.click();
    expect(document.querySelector(".zorv-modal")).not.toBeNull();
    escapeFrom(checkbox());
    expect(await answer).toBeNull();
    expect(document.querySelector(".zorv-modal")).toBeNull();
  });

  it("keeps Tab inside the dialog and gives the focus back to the button that opened it", async () => {
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    const answer = reviewBeforeExport("film.mp4");
    const tab = () =>
      document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", bubbles: true }));
    tab();
    expect(document.activeElement?.textContent).toBe("Cancel");
    tab();
    expect(document.activeElement).toBe(checkbox());
    toggle(checkbox(), true);
    tab();
    tab();
    expect(document.activeElement?.textContent).toBe("Continue to export");
    tab();
    expect(document.activeElement).toBe(checkbox());
    opener.focus();
    expect(document.activeElement).toBe(checkbox());
    escapeFrom(checkbox());
    expect(await answer).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

describe("showModelLicences", () => {
  afterEach(() => document.body.replaceChildren());

  it("lists the seven models in order with the notice, and closes with Close or Escape", () => {
    showModelLicences();
    const rows = [...document.querySelectorAll("tbody tr")].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(rows).toEqual(MODEL_LICENCES.map((row) => [...row]));
    expect(rows.map((r) => r[0])).toEqual([
      "FLUX 3 Image Klein (default image engine)",
      "Ideogram 4",
      "LTX 2.5 (video)",
      "Hunyuan3D-2.1 (3D)",
      "Z-Image-Turbo, Qwen-Image, Wan 2.2, FLUX.2 klein 4B",
      "BiRefNet, MoGe-2, Whisper",
      "Kokoro-82M (voice-over)",
    ]);
    expect([...document.querySelectorAll("thead th")].map((th) => th.textContent)).toEqual([
      "Model",
      "Licence",
      "What it means",
    ]);
    expect(document.querySelector("h3")?.textContent).toBe("FLUX attribution notice");
    // The box holds the focus, not the Close button at its bottom, so it opens at its top.
    expect(document.activeElement).toBe(document.querySelector("[role=dialog]"));
    buttons()["Close"]!.click();
    expect(document.querySelector(".zorv-modal")).toBeNull();
    showModelLicences();
    escapeFrom(document.querySelector("table")!);
    expect(document.querySelector(".zorv-modal")).toBeNull();
  });
});
