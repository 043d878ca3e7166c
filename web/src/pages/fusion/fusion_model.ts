// The page's arithmetic, without the DOM: zooming about the pointer, the part of the world in view,
// and the line that ends a run.
import type { Box } from "./node_placement";
import type { Point } from "./wire_layer";

const ZOOM_STEP = 1.1;
const ZOOM_MIN = 0.35;
const ZOOM_MAX = 1.6;

/** One wheel step: in when the wheel moves up, out otherwise, keeping the world point under `p` still. */
export function zoomAbout(zoom: number, pan: Point, p: Point, deltaY: number): { zoom: number; pan: Point } {
  const next = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, deltaY < 0 ? zoom * ZOOM_STEP : zoom / ZOOM_STEP));
  return { zoom: next, pan: { x: p.x - ((p.x - pan.x) * next) / zoom, y: p.y - ((p.y - pan.y) * next) / zoom } };
}

/** The world's part shown in a view of the given size on screen. */
export function visibleWorld(zoom: number, pan: Point, width: number, height: number): Box {
  return { x: -pan.x / zoom, y: -pan.y / zoom, width: width / zoom, height: height / zoom };
}

export function runSummary(errors: number, elapsedMs: number): string {
  if (errors > 0) return `Finished with ${errors} ${errors === 1 ? "error" : "errors"}: see the red nodes`;
  return `Done in ${Math.round(elapsedMs / 1000)} s`;
}
