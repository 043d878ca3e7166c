// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { FusionNode } from "./graph_model";
import { WireLayer, wirePath } from "./wire_layer";

// Port dots laid out by hand: each node's output dot 200 px right of its corner, its input dot 10 px
// down, so a wire's ends are known without a layout engine.
function layer(nodes: FusionNode[]): { svg: SVGSVGElement; wires: WireLayer } {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  const world = document.createElement("div");
  for (const node of nodes) {
    for (const [side, dx, dy] of [
      ["out", 200, 0],
      ["in", 0, 10],
    ] as const) {
      const dot = document.createElement("span");
      dot.className = `fu-dot ${side}`;
      dot.dataset.node = node.id;
      dot.dataset.port = side === "out" ? "out" : "in";
      dot.dataset.kind = "image";
      dot.getBoundingClientRect = () => new DOMRect(node.x + dx, node.y + dy, 0, 0);
      world.append(dot);
    }
  }
  world.getBoundingClientRect = () => new DOMRect(0, 0, 0, 0);
  return { svg, wires: new WireLayer(svg, world, () => 1) };
}

const node = (id: string, x: number, y: number): FusionNode => ({ id, type: "blur", number: 1, x, y, params: {} });
const wire = (from: string, to: string) => ({ from, fromPort: "out", to, toPort: "in" });

describe("WireLayer", () => {
  it("moves only the moved node's wires, to where its dots went, and keeps every element", () => {
    const [a, b, c] = [node("a", 0, 0), node("b", 400, 100), node("c", 800, 0)];
    const { svg, wires } = layer([a, b, c]);
    wires.draw([wire("a", "b"), wire("b", "c"), wire("a", "c")], [a, b, c]);
    const before = [...svg.children];
    const paths = () => [...svg.querySelectorAll(".fu-wire")].map((p) => p.getAttribute("d"));
    const untouched = paths()[2];

    b.x += 50;
    b.y -= 30;
    wires.follow(b);

    expect([...svg.children]).toEqual(before);
    expect(paths()).toEqual([
      wirePath({ x: 200, y: 0 }, { x: 450, y: 80 }),
      wirePath({ x: 650, y: 70 }, { x: 800, y: 10 }),
      untouched,
    ]);
    // The click bands follow their wires.
    expect([...svg.querySelectorAll(".fu-band")].map((p) => p.getAttribute("d"))).toEqual(paths());
  });
});
