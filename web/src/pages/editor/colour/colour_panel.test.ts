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

describe("the colour panel", () => {
  it("lays out the groups in order and shows the grade's values", () => {
    const { area, slider } = shown("c1", { saturation: 1.25, lut: "C:\\Looks\\film.cube" });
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
