import { describe, expect, it } from "vitest";
import { formatClock } from "./format_clock";
import { runningStrip } from "./progress_text";
import { chooseResult, outputPath } from "./result_choice";

describe("formatClock", () => {
  it.each([
    [0, "00:00"],
    [59, "00:59"],
    [61.7, "01:01"],
    [3725, "62:05"],
    [6000, "100:00"],
    [-5, "00:00"],
  ])("%s s → %s", (s, text) => expect(formatClock(s)).toBe(text));
});

describe("runningStrip", () => {
  const started = 1_000_000;
  it.each([
    // report, seconds since start, standalone, expected
    [{ step: 4, steps: 16 }, 8, true, { percent: 30, text: "Rendering · step 4 / 16", eta: "ETA 00:24" }],
    [{ step: 0, steps: 0 }, 3, true, { percent: 8, text: "Rendering · step 0 / 0", eta: "" }],
    [{ step: 0, steps: 0, message: "KSampler" }, 3, false, { percent: 8, text: "Rendering · KSampler", eta: "" }],
    [{ step: 0, steps: 0 }, 3, false, { percent: 8, text: "Rendering · ", eta: "" }],
    [{ step: 10, steps: 10 }, 30, false, { percent: 96, text: "Rendering · step 10 / 10", eta: "" }],
    [{ step: 1, steps: 100 }, 125, false, { percent: 8.88, text: "Rendering · step 1 / 100", eta: "ETA 206:15" }],
  ])("%o after %s s (standalone %s)", (p, seconds, standalone, want) => {
    const got = runningStrip({ ...p, status: "running" }, started, started + seconds * 1000, standalone);
    expect({ ...got, percent: Math.round(got.percent * 100) / 100 }).toEqual(want);
  });
});

describe("chooseResult", () => {
  const item = (filename: string, type = "output", subfolder = "") => ({ filename, type, subfolder });
  it.each([
    ["the file without a raw mark wherever it stands", [item("Zorv_00001_.png"), item("Zorv_raw_00001_.png")], 0],
    ["the last when both carry the mark", [item("a_raw_1.png"), item("b_raw_2.png")], 1],
    ["a preview subfolder does not exclude", [item("x.png"), item("y.png", "output", "preview")], 1],
    [
      "neither a temp subfolder nor a mark before the extension excludes",
      [item("y.png", "output", "temp"), item("z_temp.png")],
      1,
    ],
    ["saved outputs before temporary ones", [item("a.png"), item("b.png", "temp")], 0],
    ["words that only contain a mark count as plain", [item("a-preview-1.png"), item("drawing_rawhide.png")], 1],
  ])("%s", (_, outputs, index) => expect(chooseResult(outputs, false)).toBe(outputs[index]));

  it("keeps a temporary file only as a live frame", () => {
    const temps = [item("a.png", "temp"), item("b.png", "temp")];
    expect(chooseResult(temps, false)).toBeUndefined();
    expect(chooseResult(temps, true)).toBe(temps[1]);
    expect(chooseResult([item("a.png", "temp"), item("c.png")], true)).toMatchObject({ filename: "c.png" });
  });

  it("is nothing for no outputs, and paths leave out empty parts", () => {
    expect(chooseResult([], true)).toBeUndefined();
    expect(outputPath("/o", { filename: "a.png", subfolder: "", type: "output" })).toBe("/o/a.png");
    expect(outputPath("/o", { filename: "a.png", subfolder: "projects/x", type: "output" })).toBe(
      "/o/projects/x/a.png",
    );
  });
});
