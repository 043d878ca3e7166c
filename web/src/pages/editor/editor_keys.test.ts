// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { openModal } from "../../ui/modal_stack";
import { editorKeyAction, pageTakesKey, type KeyPress } from "./editor_keys";
import { playAt, timecode } from "./transport";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe("editor keys", () => {
  it.each([
    [press(" "), { kind: "toggle-play" }],
    [press("K", { shiftKey: true }), { kind: "toggle-play" }],
    [press("l"), { kind: "play", rate: 1 }],
    [press("J"), { kind: "play", rate: -1 }],
    [press("S", { shiftKey: true }), { kind: "split" }],
    [press("m"), { kind: "marker" }],
    [press("Delete"), { kind: "delete", ripple: false }],
    [press("Delete", { shiftKey: true }), { kind: "delete", ripple: true }],
    [press("Backspace"), { kind: "delete", ripple: false }],
    [press("ArrowRight", { shiftKey: true }), { kind: "step", frames: 1, by_second: true }],
    [press("ArrowLeft"), { kind: "step", frames: -1, by_second: false }],
    [press("z", { ctrlKey: true }), { kind: "undo" }],
    [press("z", { metaKey: true }), { kind: "undo" }],
    [press("Z", { ctrlKey: true, shiftKey: true }), { kind: "redo" }],
    [press("Y", { ctrlKey: true }), { kind: "redo" }],
    [press("Home"), { kind: "start" }],
    [press("End"), { kind: "end" }],
    [press(","), { kind: "nudge", frames: -1, by_second: false }],
    [press("."), { kind: "nudge", frames: 1, by_second: false }],
    [press("<", { shiftKey: true }), { kind: "nudge", frames: -1, by_second: true }],
    [press(">", { shiftKey: true }), { kind: "nudge", frames: 1, by_second: true }],
    [press(".", { shiftKey: true }), { kind: "nudge", frames: 1, by_second: true }],
    [press("{", { shiftKey: true }), { kind: "trim", edge: "start" }],
    [press("[", { shiftKey: true }), { kind: "trim", edge: "start" }],
    [press("}", { shiftKey: true }), { kind: "trim", edge: "end" }],
  ])("%o means %o", (key, action) => {
    expect(editorKeyAction(key)).toEqual(action);
  });

  it.each([
    press("s", { ctrlKey: true }),
    press("k", { ctrlKey: true }),
    press("x"),
    press("l", { altKey: true }),
    press("["),
    press("]"),
  ])("leaves %o alone", (key) => {
    expect(editorKeyAction(key)).toBeNull();
  });
});

describe("when the editor takes a key", () => {
  afterEach(() => document.body.replaceChildren());

  function page(shown: boolean): { section: HTMLElement; takes: (el: HTMLElement, key?: string) => boolean } {
    const section = document.createElement("section");
    if (shown) section.classList.add("on");
    document.body.append(section);
    const takes = (target: HTMLElement, key = "Delete") => {
      let seen = false;
      target.addEventListener("keydown", (e) => (seen = pageTakesKey(section, e)), { once: true });
      target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      return seen;
    };
    return { section, takes };
  }

  function child(section: HTMLElement, tag: string, type?: string): HTMLElement {
    const element = document.createElement(tag);
    if (type) (element as HTMLInputElement).type = type;
    if (tag === "div" && type === "row") element.setAttribute("role", "button");
    if (type === "slider") element.setAttribute("role", "slider");
    section.append(element);
    return element;
  }

  it.each([
    ["div", undefined, "Delete", true],
    ["div", undefined, " ", true],
    ["button", undefined, "s", true],
    ["button", undefined, " ", false],
    ["button", undefined, "Enter", false],
    ["input", "checkbox", " ", false],
    ["input", "checkbox", "ArrowLeft", true],
    ["input", "range", "ArrowRight", false],
    ["input", "range", "Home", false],
    ["input", "range", " ", true],
    ["input", "range", "s", true],
    ["div", "row", "Enter", false],
    ["canvas", "slider", "ArrowRight", false],
    ["canvas", "slider", "Home", false],
    ["canvas", "slider", "s", true],
    ["div", "row", "ArrowLeft", true],
    ["input", "text", "Delete", false],
    ["input", "text", "ArrowLeft", false],
    ["select", undefined, " ", false],
    ["textarea", undefined, "s", false],
  ] as const)("a %s %s with %j: the page takes it: %s", (tag, type, key, taken) => {
    const { section, takes } = page(true);
    expect(takes(child(section, tag, type), key)).toBe(taken);
  });

  it("leaves a key the focused control took already", () => {
    const { section } = page(true);
    const point = child(section, "span");
    point.addEventListener("keydown", (e) => e.preventDefault());
    let taken = true;
    section.addEventListener("keydown", (e) => (taken = pageTakesKey(section, e)));
    point.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true, cancelable: true }));
    expect(taken).toBe(false);
  });

  it("takes nothing while another page is shown, from outside it, or with a modal open", () => {
    const hidden = page(false);
    expect(hidden.takes(child(hidden.section, "div"))).toBe(false);
    const shown = page(true);
    const outside = document.createElement("div");
    document.body.append(outside);
    expect(shown.takes(outside)).toBe(false);
    const inside = child(shown.section, "div");
    const dialog = document.createElement("div");
    document.body.append(dialog);
    const modal = openModal(dialog, () => modal.release());
    expect(shown.takes(inside)).toBe(false);
    modal.release();
    expect(shown.takes(inside)).toBe(true);
  });
});

describe("transport", () => {
  it("doubles the rate on every L and falls back to 1x past 8x", () => {
    let state = { playing: false, rate: 1, playhead: 0 };
    const rates: number[] = [];
    for (let i = 0; i < 5; i++) {
      state = playAt(state, 1, 100);
      rates.push(state.rate);
    }
    expect(rates).toEqual([1, 2, 4, 8, 1]);
    expect(playAt(state, -1, 100).rate).toBe(-1);
  });

  it("starts again from 0 at the end and does nothing on an empty timeline", () => {
    expect(playAt({ playing: false, rate: 1, playhead: 100 }, 1, 100)).toEqual({
      playing: true,
      rate: 1,
      playhead: 0,
    });
    expect(playAt({ playing: false, rate: 1, playhead: 0 }, 1, 0).playing).toBe(false);
  });

  it.each([
    [0, 24, "00:00:00:00"],
    [47, 24, "00:00:01:23"],
    [24 * 3661 + 5, 24, "01:01:01:05"],
    [59, 29.97, "00:00:01:29"],
  ])("frame %d at %d fps is %s", (frame, fps, text) => {
    expect(timecode(frame, fps)).toBe(text);
  });
});
