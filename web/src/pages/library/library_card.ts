// One card of the Library grid: thumbnail, hover preview of a clip, caption, reveal and delete.
import { isolated } from "../../core/isolated_name";
import type { LibraryEntry } from "../../core/library_listing";
import { el } from "../../ui/el";
import { releaseVideo } from "../../ui/media_pair";
import { captionOf } from "./library_filter";
import { libraryKind } from "./library_kind";
import { shownName } from "../../core/path_name";

export interface CardActions {
  open: () => void;
  reveal: () => void;
  remove: () => void;
}

function actionButton(text: string, label: string, act: () => void): HTMLButtonElement {
  const button = el("button", { type: "button", title: label, "aria-label": label }, [text]);
  button.addEventListener("click", (e) => {
    e.stopPropagation();
    act();
  });
  return button;
}

/** Plays a clip's preview while the pointer rests on the card, and drops its source on leave: each
 * loaded video holds a media pipeline in WebKit, and a grid of them would hold dozens. */
function wirePreview(card: HTMLElement, video: HTMLVideoElement, url: string): void {
  card.addEventListener("pointerenter", () => {
    video.src = `${url}#t=0.5`;
    video.hidden = false;
    video.play().catch(() => undefined);
  });
  card.addEventListener("pointerleave", () => {
    video.hidden = true;
    releaseVideo(video);
  });
}

export function libraryCard(
  entry: LibraryEntry,
  url: string,
  actions: CardActions,
): { card: HTMLElement; image: HTMLImageElement; unreadable: () => void } {
  const kind = libraryKind(entry.name);
  const image = el("img", { alt: "", draggable: "false", decoding: "async", hidden: true });
  const video = el("video", { muted: true, preload: "none", playsinline: true, hidden: true });
  video.muted = true;
  const { title, folder } = captionOf(entry);
  const name = shownName(entry.name);
  // The card is a group of three controls, so a screen reader finds each: the open button, which
  // covers the card, and the two actions above it.
  const open = el("button", { type: "button", class: "lib-open", "aria-label": `Play ${isolated(name)}` }, [
    image,
    video,
    el("div", { class: "lib-caption" }, [
      el("span", { class: "lib-title", title: name }, [title]),
      el("span", { class: "lib-folder" }, [folder]),
    ]),
  ]);
  // A model's tile is its own picture; every other card shows a loading sign until its picture comes.
  const card = el(
    "div",
    { class: `lib-card ${kind === "model" ? "model" : "loading"}`, role: "group", "aria-label": name },
    [
      open,
      el("div", { class: "lib-actions" }, [
        actionButton("▤", "Show in folder", actions.reveal),
        actionButton("✕", "Delete", actions.remove),
      ]),
    ],
  );
  // A picture that does not decode leaves a neutral tile; the caption still names the file.
  const unreadable = () => {
    image.hidden = true;
    card.classList.remove("loading");
    card.classList.add("unreadable");
  };
  image.addEventListener("load", () => card.classList.remove("loading"));
  image.addEventListener("error", unreadable);
  card.addEventListener("click", actions.open);
  open.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    actions.open();
  });
  if (kind === "video") wirePreview(card, video, url);
  return { card, image, unreadable };
}
