// The media pool: one row per asset, dragged onto a track, or double-clicked or pressed with Enter to land
// at the playhead.
import type { EditorAsset, EditorProject } from "../../editor/project";
import { el } from "../../ui/el";

export const ASSET_DRAG_TYPE = "text/zorv-asset";
export const POOL_HINT = "Import video, images or audio. Double-click to add at the playhead, or drag onto a track.";

function lengthText(asset: EditorAsset, fps: number): string {
  return asset.kind === "image" ? "still" : `${(asset.frames / fps).toFixed(1)}s`;
}

/** Draws the rows; the keyboard stays on the row of the asset it was on. */
export function drawPool(pool: HTMLElement, project: EditorProject): void {
  if (project.assets.length === 0) {
    pool.replaceChildren(el("p", { class: "ed-hint" }, [POOL_HINT]));
    return;
  }
  const active = document.activeElement;
  const focused = active instanceof HTMLElement && pool.contains(active) ? active.dataset.asset : undefined;
  pool.replaceChildren(
    ...project.assets.map((asset) =>
      el(
        "div",
        {
          class: "ed-asset",
          draggable: "true",
          title: asset.path,
          "data-asset": asset.id,
          tabindex: "0",
          role: "button",
        },
        [
          el("span", { class: `ed-kind ed-kind-${asset.kind}` }, [asset.kind.charAt(0).toUpperCase()]),
          el("span", { class: "ed-asset-name" }, [asset.name]),
          el("span", { class: "ed-asset-len" }, [lengthText(asset, project.fps)]),
        ],
      ),
    ),
  );
  if (focused) pool.querySelector<HTMLElement>(`[data-asset="${CSS.escape(focused)}"]`)?.focus({ preventScroll: true });
}
