// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MessageBox } from "./message_box";

describe("the editor's message line", () => {
  let box: HTMLElement;
  beforeEach(() => {
    vi.useFakeTimers();
    box = document.createElement("p");
    box.hidden = true;
  });
  afterEach(() => vi.useRealTimers());

  it("lets news go after five seconds, unless newer news replaced it", () => {
    const line = new MessageBox(box);
    line.show("Saved cut.zorvedit", false);
    vi.advanceTimersByTime(4000);
    line.show("Exported cut.mp4", false);
    vi.advanceTimersByTime(4000);
    expect([box.hidden, box.textContent]).toEqual([false, "Exported cut.mp4"]);
    line.userActed();
    expect(box.hidden).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(box.hidden).toBe(true);
  });

  it("keeps a failure until the user acts, also when it replaced news", () => {
    const line = new MessageBox(box);
    line.show("NVENC unavailable here, using CPU encoder.", false);
    line.show("ffmpeg could not finish the export: disk full.", true);
    vi.advanceTimersByTime(60_000);
    expect([box.hidden, box.classList.contains("error")]).toEqual([false, true]);
    line.userActed();
    expect(box.hidden).toBe(true);
    line.show("Saved cut.zorvedit", false);
    expect(box.classList.contains("error")).toBe(false);
  });
});
