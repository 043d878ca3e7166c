import { describe, expect, it } from "vitest";
import { runSummary, visibleWorld, zoomAbout } from "./fusion_model";

describe("zoomAbout", () => {
  it.each([
    ["in by a step on a wheel up", 1, -1, 1.1],
    ["out by a step on a wheel down", 1, 1, 1 / 1.1],
    ["no further in than 1.6", 1.55, -1, 1.6],
    ["no further out than 0.35", 0.36, 1, 0.35],
  ])("zooms %s", (_name, zoom, deltaY, next) => {
    expect(zoomAbout(zoom, { x: 0, y: 0 }, { x: 0, y: 0 }, deltaY).zoom).toBeCloseTo(next, 10);
  });

  it("keeps the world point under the pointer where it was on screen", () => {
    const pan = { x: 40, y: 30 };
    const p = { x: 500, y: 260 };
    const worldAt = (z: number, at: { x: number; y: number }) => ({ x: (p.x - at.x) / z, y: (p.y - at.y) / z });
    const next = zoomAbout(0.8, pan, p, -3);
    expect(worldAt(next.zoom, next.pan).x).toBeCloseTo(worldAt(0.8, pan).x, 9);
    expect(worldAt(next.zoom, next.pan).y).toBeCloseTo(worldAt(0.8, pan).y, 9);
  });
});

describe("visibleWorld", () => {
  it("is the view's rectangle taken back through the pan and the zoom", () => {
    expect(visibleWorld(0.5, { x: 40, y: -30 }, 1000, 400)).toEqual({ x: -80, y: 60, width: 2000, height: 800 });
  });
});

describe("runSummary", () => {
  it.each([
    [0, 2499, "Done in 2 s"],
    [0, 2500, "Done in 3 s"],
    [1, 9000, "Finished with 1 error: see the red nodes"],
    [3, 9000, "Finished with 3 errors: see the red nodes"],
  ])("with %i errors after %i ms reads %s", (errors, ms, text) => {
    expect(runSummary(errors, ms)).toBe(text);
  });
});
