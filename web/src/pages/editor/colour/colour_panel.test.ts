// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { setHostTransport } from "../../../host/bridge";
import { FakeHost } from "../../../host/fake_host";
import { defaultGrade, type ClipGrade } from "../../../editor/project";
import { ColourPanel, type GradeCommands } from "./colour_panel";
import type { GradeSource } from "./grade_source";

/** A grade held in memory: live changes go to a preview, final ones to the stored grade. */
function held(start: Partial<ClipGrade> = {}) {
  const state = { stored: { ...defaultGrade(), ...start }, preview: null as ClipGrade | null };
  const changes: [Partial<ClipGrade>, boolean][] = [];
  const source: GradeSource = {
    grade: () => state.preview ?? state.stored,
    change: (fields, live) => {
      changes.push([fields, live]);
      const next = { ...state.stored, ...fields };
      if (live) state.preview = next;
      else [state.stored, state.preview] = [next, null];
    },
  };
  return { state, changes, source };
}

const commands: GradeCommands = { copy: vi.fn(), paste: vi.fn(), applyToAll: vi.fn(), reset: vi.fn() };

function shown(clip = "c1", start: Partial<ClipGrade> = {}) {
  const area = document.createElement("div");
  const grade = held(start);
  const panel = new ColourPanel();
  panel.draw(area, { id: clip, assetName: "beach.mp4" }, grade.source, commands);
  const slider = (label: string) => area.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  const button = (text: string) => [...area.querySelectorAll("button")].find((b) => b.textContent === text)!;
  return { area, panel, grade, slider, button };
}

afterEach(() => setHostTransport(null));

const handleOf = (wheel: Element) => wheel.getAttribute("aria-valuetext");

describe("the colour panel", () => {
  it("lays out the groups in order and shows the grade's values", () => {
    const { area, slider } = shown("c1", { saturation: 1.25, lut: "/home/me/Looks/film.cube" });
    expect([...area.querySelectorAll(".ed-group-title")].map((t) => t.textContent)).toEqual([
      "Color wheels (double-click a wheel to reset)",
      "Curves (drag a point, double-click resets it)",
      "Primaries",
      "Look-up table",
      "Power window",
    ]);
    expect([...area.querySelectorAll("canvas")].map((c) => c.getAttribute("aria-label"))).toEqual([
      "Lift colour wheel",
      "Gamma colour wheel",
      "Gain colour wheel",
      "Curve editor",
    ]);
    expect(slider("Saturation").closest("label")!.textContent).toBe("Saturation1.250");
    expect(slider("Window softness").closest("label")!.textContent).toBe("Window softness0.4");
    expect(area.querySelector(".ed-lut-name")!.textContent).toBe("film.cube");
  });

  it("previews while a slider moves, commits on release and resets on double-click", () => {
    const { grade, slider } = shown();
    const hue = slider("Hue");
    hue.value = "40";
    hue.dispatchEvent(new Event("input"));
    expect(grade.state.preview?.hue).toBe(40);
    expect(grade.state.stored.hue).toBe(0);
    hue.dispatchEvent(new Event("change"));
    expect(grade.state.stored.hue).toBe(40);
    const x = slider("Window X");
    x.value = "0.2";
    x.dispatchEvent(new Event("change"));
    expect(grade.state.stored.win).toEqual({ ...defaultGrade().win, x: 0.2 });
    x.dispatchEvent(new Event("dblclick"));
    hue.dispatchEvent(new Event("dblclick"));
    expect(grade.state.stored.win.x).toBe(0.5);
    expect(grade.state.stored.hue).toBe(0);
    expect(grade.changes.map(([, live]) => live)).toEqual([true, false, false, false, false]);
  });

  it("takes the arrows, Shift and Home on a focused slider, wheel or curve point, each press a step of the grade", () => {
    const { area, grade, slider } = shown();
    const key = (target: Element, k: string, shiftKey = false) => {
      const e = new KeyboardEvent("keydown", { key: k, shiftKey, bubbles: true, cancelable: true });
      target.dispatchEvent(e);
      return e.defaultPrevented;
    };
    const hue = slider("Hue");
    expect(key(hue, "ArrowRight")).toBe(false); // a plain arrow is the slider's own
    expect([key(hue, "ArrowRight", true), grade.state.stored.hue]).toEqual([true, 10]);
    expect([key(hue, "Home"), grade.state.stored.hue]).toEqual([true, 0]);

    const gain = area.querySelector('canvas[aria-label="Gain colour wheel"]')!;
    expect(key(gain, "ArrowRight")).toBe(true);
    grade.state.stored.gain3.forEach((v, k) => expect(v).toBeCloseTo([1.01, 0.995, 0.995][k]!, 12));
    key(gain, "ArrowUp", true);
    expect(handleOf(gain)).toEqual("red 1.010, green 0.908, blue 1.082");
    key(gain, "Home");
    expect(grade.state.stored.gain3).toEqual([1, 1, 1]);

    document.body.append(area); // focus needs a connected element
    const points = [...area.querySelectorAll<HTMLElement>(".ed-curve-point")];
    expect(points.map((p) => p.tabIndex)).toEqual([0, -1, -1, -1, -1]);
    points[0]!.focus();
    key(points[0]!, "ArrowRight");
    key(points[0]!, "ArrowRight");
    expect(document.activeElement).toBe(points[2]);
    key(points[2]!, "ArrowUp", true);
    key(points[2]!, "ArrowDown");
    expect(grade.state.stored.curves[0]).toEqual([0, 0.25, 0.59, 0.75, 1]);
    expect(points[2]!.getAttribute("aria-valuenow")).toBe("0.590");
    expect(points[2]!.getAttribute("aria-label")).toBe("Master curve, point 3 of 5 (input 0.5)");
    key(points[2]!, "Delete");
    expect(grade.state.stored.curves[0]).toEqual([0, 0.25, 0.5, 0.75, 1]);
    expect(grade.state.preview).toBeNull();
    area.remove();
  });

  it("draws the wheels and the curve at their shown size times the screen's pixel ratio", () => {
    const ratio = window.devicePixelRatio;
    Object.defineProperty(window, "devicePixelRatio", { value: 2, configurable: true });
    try {
      const { area } = shown();
      const sizes = [...area.querySelectorAll("canvas")].map((c) => [c.width, c.height, c.style.width]);
      expect(sizes).toEqual([
        [240, 240, "120px"],
        [240, 240, "120px"],
        [240, 240, "120px"],
        [400, 400, "200px"],
      ]);
    } finally {
      Object.defineProperty(window, "devicePixelRatio", { value: ratio, configurable: true });
    }
  });

  it("turns the window on and inverts it as whole window records", () => {
    const { area, grade } = shown("c1", { win: { ...defaultGrade().win, rx: 0.2 } });
    const [on, invert] = [...area.querySelectorAll<HTMLInputElement>("input[type=checkbox]")];
    on!.checked = true;
    on!.dispatchEvent(new Event("change"));
    invert!.checked = true;
    invert!.dispatchEvent(new Event("change"));
    expect(grade.changes.at(-1)).toEqual([{ win: { ...defaultGrade().win, rx: 0.2, on: true, invert: true } }, false]);
  });

  it("keeps its controls for the same clip and builds new ones for another, the curve tab kept", () => {
    const { area, panel, grade, button } = shown();
    const wheel = area.querySelector("canvas");
    button("G").click();
    panel.draw(area, { id: "c1", assetName: "beach.mp4" }, grade.source, commands);
    expect(area.querySelector("canvas")).toBe(wheel);
    panel.draw(area, { id: "c2", assetName: "other.mp4" }, held().source, commands);
    expect(area.querySelector("canvas")).not.toBe(wheel);
    expect(area.querySelector(".ed-insp-head")!.textContent).toBe("other.mp4Reset");
    expect([...area.querySelectorAll(".ed-curve-tab.on")].map((t) => t.textContent)).toEqual(["G"]);
  });

  it("shows a LUT's failure in its name's place and leaves the grade alone; a good one is set", async () => {
    let text = "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
    const host = new FakeHost().on("editor_pick", () => ["/looks/flat.cube"]).on("editor_read_text", () => text);
    setHostTransport(host);
    const { area, grade, button } = shown();
    const name = area.querySelector(".ed-lut-name")!;
    button("Load LUT (.cube)").click();
    await vi.waitFor(() => expect(name.textContent).toBe("1D LUTs are not supported, use a 3D .cube"));
    expect(name.classList.contains("error")).toBe(true);
    expect(grade.changes).toEqual([]);
    expect(host.calls[0]).toEqual({ name: "editor_pick", args: { save: false, filter: "3D LUT|*.cube", name: "" } });
    text = ["LUT_3D_SIZE 2", ...Array.from({ length: 8 }, () => "0.5 0.5 0.5")].join("\n");
    button("Load LUT (.cube)").click();
    await vi.waitFor(() => expect(grade.state.stored.lut).toBe("/looks/flat.cube"));
    button("Clear LUT").click();
    expect(grade.state.stored.lut).toBe("");
  });

  it("hands the grade commands to the page", () => {
    const { button } = shown();
    for (const label of ["Reset", "Copy grade", "Paste grade", "Apply to all clips"]) button(label).click();
    for (const command of Object.values(commands)) expect(command).toHaveBeenCalledOnce();
  });
});
