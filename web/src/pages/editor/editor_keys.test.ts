// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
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
  ])("%o means %o", (key, action) => {
    expect(editorKeyAction(key)).toEqual(action);
  });

  it.each([press("s", { ctrlKey: true }), press("k", { ctrlKey: true }), press("x"), press("l", { altKey: true })])(
    "leaves %o alone",
    (key) => {
      expect(editorKeyAction(key)).toBeNull();
    },
  );
});

describe("when the editor takes a key", () => {
  afterEach(() => document.body.replaceChildren());

  function page(shown: boolean): { section: HTMLElement; on: (el: HTMLElement) => boolean } {
    const section = document.createElement("section");
    if (shown) section.classList.add("on");
    document.body.append(section);
    const on = (target: HTMLElement) => {
      let seen = false;
      target.addEventListener("keydown", (e) => (seen = pageTakesKey(section, e)), { once: true });
      target.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true }));
      return seen;
    };
    return { section, on };
  }

  function child(section: HTMLElement, tag: string, type?: string): HTMLElement {
    const element = document.createElement(tag);
    if (type) (element as HTMLInputElement).type = type;
    section.append(element);
    return element;
  }

  it("takes keys from the timeline, sliders and buttons of the shown page", () => {
    const { section, on } = page(true);
    expect(on(child(section, "div"))).toBe(true);
    expect(on(child(section, "input", "range"))).toBe(true);
    expect(on(child(section, "button"))).toBe(true);
  });

  it("leaves keys to text fields and choices", () => {
    const { section, on } = page(true);
    expect(on(child(section, "input", "text"))).toBe(false);
    expect(on(child(section, "select"))).toBe(false);
    expect(on(child(section, "textarea"))).toBe(false);
  });

  it("takes nothing while another page is shown, from outside it, or with a dialog open", () => {
    const hidden = page(false);
    expect(hidden.on(child(hidden.section, "div"))).toBe(false);
    const shown = page(true);
    const outside = document.createElement("div");
    document.body.append(outside);
    expect(shown.on(outside)).toBe(false);
    const inside = child(shown.section, "div");
    const dialog = document.createElement("div");
    dialog.className = "zorv-modal";
    document.body.append(dialog);
    expect(shown.on(inside)).toBe(false);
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
