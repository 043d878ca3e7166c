import { describe, expect, it } from "vitest";
import { NODE_GAP, placeNode, type Box } from "./node_placement";

const VIEW: Box = { x: 0, y: 0, width: 1000, height: 600 };
const at = (x: number, y: number, height = 150): Box => ({ x, y, width: 224, height });
/** The page passes the new node's drawn box, wherever it was drawn: only its size counts. */
const SIZE = at(-999, -999);

const overlap = (a: Box, b: Box) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const inside = (a: Box, v: Box) =>
  a.x >= v.x && a.y >= v.y && a.x + a.width <= v.x + v.width && a.y + a.height <= v.y + v.height;

describe("placeNode", () => {
  it.each<[string, Box | undefined, Box[], Box, { x: number; y: number }]>([
    ["the first node at the view's top left", undefined, [], VIEW, { x: NODE_GAP, y: NODE_GAP }],
    ["beside the last node", at(100, 100), [at(100, 100)], VIEW, { x: 100 + 224 + NODE_GAP, y: 100 }],
    [
      "in the first free spot when beside the last would leave the view",
      at(700, 24),
      [at(24, 24), at(700, 24)],
      VIEW,
      { x: 280, y: 24 },
    ],
    [
      "in a panned and zoomed-out view, inside what is visible",
      undefined,
      [],
      { x: -500, y: 300, width: 2000, height: 1200 },
      { x: -500 + NODE_GAP, y: 300 + NODE_GAP },
    ],
    [
      "a head's height from the last node when the view has no room left",
      at(500, 200),
      [{ x: 0, y: 0, width: 1000, height: 600 }],
      VIEW,
      { x: 532, y: 232 },
    ],
    [
      "on the view's diagonal, past the corners taken, when a full view has no room below the last node",
      at(760, 420),
      [{ x: 0, y: 0, width: 1000, height: 600 }, at(NODE_GAP, NODE_GAP), at(760, 420)],
      VIEW,
      { x: NODE_GAP + 32, y: NODE_GAP + 32 },
    ],
  ])("puts %s", (_name, last, taken, view, spot) => {
    expect(placeNode(SIZE, last, taken, view)).toEqual(spot);
  });

  const addTen = (view: Box): Box[] => {
    const placed: Box[] = [];
    for (const height of [150, 380, 130, 170, 150, 130, 150, 170, 130, 150]) {
      const spot = placeNode(at(0, 0, height), placed.at(-1), placed, view);
      placed.push({ ...spot, width: 224, height });
    }
    return placed;
  };

  it("spreads ten nodes of mixed heights added in a row over a roomy view, none over another", () => {
    const view = { x: -40, y: -30, width: 1400, height: 1000 };
    const placed = addTen(view);
    for (const [i, a] of placed.entries()) {
      expect(inside(a, view), `node ${i} in view`).toBe(true);
      for (const b of placed.slice(i + 1)) expect(overlap(a, b), `node ${i} clear of the others`).toBe(false);
    }
  });

  it("keeps ten nodes in a view too small for them, on ten distinct spots", () => {
    const view = { x: -40, y: -30, width: 1124, height: 490 };
    const placed = addTen(view);
    for (const [i, a] of placed.entries()) {
      expect(inside(a, view), `node ${i} in view`).toBe(true);
      for (const b of placed.slice(i + 1))
        expect(Math.abs(a.x - b.x) >= 32 || Math.abs(a.y - b.y) >= 30, `node ${i} apart`).toBe(true);
    }
  });
});
