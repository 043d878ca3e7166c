// Where a new node goes: beside the last one when there is room, else the first free spot of the
// visible part of the graph, so nodes added in a row neither pile up nor land out of sight.

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Spot {
  x: number;
  y: number;
}

/** Space kept between nodes, and between a node and the edge of the view. */
export const NODE_GAP = 24;
const SCAN_STEP = 16;
/** Just over a node's head, so a node stacked on another leaves that one's title readable. */
const CASCADE = 32;

const apart = (a: Box, b: Box): boolean =>
  a.x >= b.x + b.width + NODE_GAP ||
  b.x >= a.x + a.width + NODE_GAP ||
  a.y >= b.y + b.height + NODE_GAP ||
  b.y >= a.y + a.height + NODE_GAP;

const within = (a: Box, view: Box): boolean =>
  a.x >= view.x + NODE_GAP &&
  a.y >= view.y + NODE_GAP &&
  a.x + a.width <= view.x + view.width - NODE_GAP &&
  a.y + a.height <= view.y + view.height - NODE_GAP;

/**
 * The top-left corner, in whole world pixels, for a node of `size` given the nodes already there
 * (`last` the one made before it) and the visible part of the world. Beside `last`, else the first
 * spot scanning the view row by row that keeps clear of every node; when the view is full, stacked a
 * head's height down and right of `last`, else on the view's diagonal from its top left.
 */
export function placeNode(
  size: { width: number; height: number },
  last: Box | undefined,
  taken: readonly Box[],
  view: Box,
): Spot {
  const sized = (x: number, y: number): Box => ({ x, y, width: size.width, height: size.height });
  const fits = (x: number, y: number): boolean => {
    const box = sized(x, y);
    return within(box, view) && taken.every((t) => apart(box, t));
  };
  const round = (s: Spot): Spot => ({ x: Math.round(s.x), y: Math.round(s.y) });
  if (last && fits(last.x + last.width + NODE_GAP, last.y))
    return round({ x: last.x + last.width + NODE_GAP, y: last.y });
  for (let y = view.y + NODE_GAP; y + size.height <= view.y + view.height - NODE_GAP; y += SCAN_STEP)
    for (let x = view.x + NODE_GAP; x + size.width <= view.x + view.width - NODE_GAP; x += SCAN_STEP)
      if (fits(x, y)) return round({ x, y });
  // Stacking: no two corners closer than a head's height, so every title stays readable.
  const stackable = (x: number, y: number): boolean =>
    within(sized(x, y), view) && taken.every((t) => Math.abs(t.x - x) >= CASCADE || Math.abs(t.y - y) >= CASCADE);
  if (last && stackable(last.x + CASCADE, last.y + CASCADE)) return round({ x: last.x + CASCADE, y: last.y + CASCADE });
  for (let x = view.x + NODE_GAP, y = view.y + NODE_GAP; within(sized(x, y), view); x += CASCADE, y += CASCADE)
    if (stackable(x, y)) return round({ x, y });
  return round({ x: view.x + NODE_GAP, y: view.y + NODE_GAP });
}
