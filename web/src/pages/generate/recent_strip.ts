// The recent-renders strip under the progress line: the eight newest files of the listing.
import { hasExtension, type LibraryEntry } from "../../core/library_listing";
import { outputRoot } from "../../engines/comfy/output_url";
import { assetUrl, invoke } from "../../host/bridge";
import { outputPath } from "../../jobs/result_choice";
import { el, need } from "../../ui/el";
import { isCurrentRender } from "./recent_mark";
import { showResult } from "./result_pane";
import { shownName } from "../../core/path_name";

const SHOWN = 8;

function show(entry: LibraryEntry): void {
  showResult({ filename: entry.name, subfolder: entry.subfolder, type: "output" }, null);
}

function tile(entry: LibraryEntry): HTMLElement {
  const path = outputPath(outputRoot(), { filename: entry.name, subfolder: entry.subfolder, type: "output" });
  const image = el("img", { alt: "", hidden: true });
  const t = el(
    "div",
    {
      class: "recent-tile",
      role: "button",
      tabindex: 0,
      "aria-label": `Show ${shownName(entry.name)}`,
      title: shownName(entry.name),
    },
    [image],
  );
  t.dataset.name = entry.name;
  t.classList.toggle("current", isCurrentRender(entry.name));
  t.addEventListener("click", () => show(entry));
  t.addEventListener("keydown", (e) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    show(entry);
  });
  // A model's tile is a drawn cube: its "thumbnail" would be the .glb file itself, fetched as a picture.
  if (hasExtension(entry.name, ["glb"])) {
    t.classList.add("model");
    return t;
  }
  invoke("thumb", { path })
    .then((thumb) => {
      if (typeof thumb !== "string") return;
      image.src = assetUrl(thumb);
      image.hidden = false;
    })
    .catch(() => undefined);
  return t;
}

export function refreshRecentRenders(entries: readonly LibraryEntry[]): void {
  const newest = entries.slice(0, SHOWN);
  need("recent").replaceChildren(
    ...(newest.length > 0 ? newest.map(tile) : [el("p", { class: "recent-empty" }, ["Renders appear here."])]),
  );
}
