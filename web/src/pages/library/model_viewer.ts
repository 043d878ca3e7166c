// The 3D viewer: one glTF model over the whole window, with orbit controls and three looks.
// Only one exists at a time; closing it frees the model, the renderer and the WebGL context.
// The overlay opens at once; the renderer and three.js arrive as a separate chunk on first use.
import { errorText } from "../../core/error_text";
import { el } from "../../ui/el";
import { openModal } from "../../ui/modal_stack";
import type { ViewerUi } from "./model_stage";

let openViewer: { close(): void } | null = null;

function viewerMarkup(title: string): ViewerUi {
  const message = el("span", { class: "viewer-msg", "aria-live": "polite" }, ["Loading…"]);
  const look = el("select", { "aria-label": "Look" }, [
    el("option", { value: "shaded" }, ["Shaded"]),
    el("option", { value: "wire" }, ["Wireframe"]),
    el("option", { value: "normal" }, ["Normals"]),
  ]);
  const close = el("button", { type: "button" }, ["Close"]);
  const stage = el("div", { class: "viewer-stage" });
  const bar = el("div", { class: "viewer-bar" }, [
    el("strong", {}, [title]),
    message,
    el("label", { class: "viewer-look" }, ["Look ", look]),
    close,
  ]);
  const overlay = el("div", { class: "viewer-overlay", role: "dialog", "aria-modal": "true" }, [bar, stage]);
  overlay.setAttribute("aria-label", `3D model ${title}`);
  return { overlay, message, look, close, stage };
}

/** Opens the viewer; settles once the model is being loaded, or the overlay says why it cannot be. */
export function openModelViewer(url: string, title: string): Promise<void> {
  openViewer?.close();
  const ui = viewerMarkup(title);
  document.body.append(ui.overlay);
  let release: () => void = () => undefined;
  let open = true;
  const viewer = {
    close() {
      if (!open) return;
      open = false;
      release();
      ui.overlay.remove();
      modal.release();
      if (openViewer === viewer) openViewer = null;
    },
  };
  ui.close.addEventListener("click", () => viewer.close());
  const modal = openModal(ui.overlay, () => viewer.close());
  openViewer = viewer;
  return import("./model_stage")
    .then(({ showModel }) => {
      // Closed before the viewer's code arrived: no renderer is made.
      if (open) release = showModel(url, ui);
    })
    .catch((e: unknown) => {
      // The viewer's code did not load, or there is no WebGL: the overlay says so, and closes like any other.
      if (open) ui.message.textContent = `Could not show the model: ${errorText(e)}`;
    });
}
