// Drawing the storyboard's shot list: one row per shot with its image box, prompt, length and buttons.
import { el } from "../../ui/el";
import { SHOT_LENGTHS, moveShot, shots, type StoryboardShot } from "./storyboard_model";
import { acceptFileDrops } from "../../ui/file_drops";

export interface ShotRowActions {
  /** Opens the image picker for the shot. */
  pickImage(shot: StoryboardShot): void;
  /** A dropped or picked image becomes the shot's. */
  takeImage(shot: StoryboardShot, file: File): void;
  /** The list changed: draw it again. */
  redraw(): void;
}

const number = (i: number) => String(i + 1).padStart(2, "0");

function imageBox(shot: StoryboardShot, n: number, needsImage: boolean, act: ShotRowActions): HTMLElement {
  const box = el("div", { class: "sb-image", role: "button", tabindex: 0, "aria-label": `Shot ${n} image` });
  if (shot.url !== "") box.append(el("img", { src: shot.url, alt: `Shot ${n} image` }));
  else if (needsImage) box.append(el("strong", {}, ["Drop or click"]), el("span", {}, ["for the shot image"]));
  else box.append(el("strong", {}, ["Text only"]), el("span", {}, ["(image optional)"]));
  box.addEventListener("click", () => act.pickImage(shot));
  box.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    act.pickImage(shot);
  });
  acceptFileDrops(box, ([file]) => act.takeImage(shot, file!));
  return box;
}

function smallButton(text: string, label: string, act: () => void): HTMLButtonElement {
  const b = el("button", { type: "button", class: "ghost sb-small", title: label, "aria-label": label }, [text]);
  b.addEventListener("click", act);
  return b;
}

function shotRow(shot: StoryboardShot, index: number, needsImage: boolean, act: ShotRowActions): HTMLElement {
  const n = index + 1;
  const prompt = el("textarea", {
    class: "sb-prompt",
    rows: 3,
    placeholder: `Shot ${n}: describe the action, camera and light`,
  });
  prompt.value = shot.prompt;
  prompt.addEventListener("input", () => (shot.prompt = prompt.value));
  const length = el(
    "select",
    { class: "sb-length", "aria-label": `Shot ${n} length` },
    SHOT_LENGTHS.map((v) => el("option", { value: v }, [v])),
  );
  length.value = shot.length;
  length.addEventListener("change", () => (shot.length = length.value));
  const remove = () => {
    if (shot.url !== "") URL.revokeObjectURL(shot.url);
    shots.splice(shots.indexOf(shot), 1);
    act.redraw();
  };
  const move = (step: -1 | 1) => () => {
    moveShot(shots.indexOf(shot), step);
    act.redraw();
  };
  const row = el("li", { class: `sb-shot ${shot.status}`.trim(), "data-shot": shot.id }, [
    el("span", { class: "sb-num" }, [number(index)]),
    imageBox(shot, n, needsImage, act),
    prompt,
    el("div", { class: "sb-side" }, [length, el("span", { class: "sb-state" }, [shot.status])]),
    el("div", { class: "sb-moves" }, [
      smallButton("↑", "Move shot up", move(-1)),
      smallButton("↓", "Move shot down", move(1)),
      smallButton("✕", "Remove shot", remove),
    ]),
  ]);
  return row;
}

export function drawShots(list: HTMLElement, needsImage: boolean, act: ShotRowActions): void {
  if (shots.length === 0) {
    list.replaceChildren(el("li", { class: "sb-none" }, ["No shots. Press Add shot."]));
    return;
  }
  list.replaceChildren(...shots.map((s, i) => shotRow(s, i, needsImage, act)));
}
