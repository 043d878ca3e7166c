// The wires as SVG curves under the nodes, measured from the port dots on screen.
import type { FusionWire } from "./graph_model";
import { KIND_COLOURS, type PortKind } from "./node_types";

const SVG = "http://www.w3.org/2000/svg";

export interface Point {
  x: number;
  y: number;
}

/** A cubic curve that leaves A to the right and enters B from the left. */
export function wirePath(a: Point, b: Point): string {
  const d = Math.max(40, Math.abs(b.x - a.x) / 2);
  return `M ${a.x} ${a.y} C ${a.x + d} ${a.y}, ${b.x - d} ${b.y}, ${b.x} ${b.y}`;
}

function path(d: string, cls: string): SVGPathElement {
  const p = document.createElementNS(SVG, "path");
  p.setAttribute("d", d);
  p.setAttribute("class", cls);
  return p;
}

export class WireLayer {
  private temp: SVGPathElement | null = null;

  constructor(
    private readonly svg: SVGSVGElement,
    private readonly world: HTMLElement,
    private readonly zoom: () => number,
  ) {}

  /** The world position of a port dot's centre, or undefined when it is not drawn. */
  portPoint(node: string, port: string, side: "in" | "out"): Point | undefined {
    const dot = this.world.querySelector<HTMLElement>(
      `.fu-dot.${side}[data-node="${CSS.escape(node)}"][data-port="${CSS.escape(port)}"]`,
    );
    if (!dot) return undefined;
    return this.toWorld(dot.getBoundingClientRect());
  }

  toWorld(r: { left: number; top: number; width: number; height: number }): Point {
    const origin = this.world.getBoundingClientRect();
    const z = this.zoom();
    return { x: (r.left + r.width / 2 - origin.left) / z, y: (r.top + r.height / 2 - origin.top) / z };
  }

  /** Rebuilds every wire; each wire's click band carries its index in `wires`. */
  draw(wires: readonly FusionWire[]): void {
    const drawn: SVGElement[] = [];
    for (const [index, wire] of wires.entries()) {
      const a = this.portPoint(wire.from, wire.fromPort, "out");
      const b = this.portPoint(wire.to, wire.toPort, "in");
      if (!a || !b) continue;
      const kind = this.world.querySelector<HTMLElement>(`.fu-dot.out[data-node="${CSS.escape(wire.from)}"]`)?.dataset
        .kind as PortKind | undefined;
      const d = wirePath(a, b);
      const line = path(d, "fu-wire");
      line.style.stroke = KIND_COLOURS[kind ?? "media"];
      const band = path(d, "fu-band");
      band.dataset.wire = String(index);
      drawn.push(line, band);
    }
    this.svg.replaceChildren(...drawn);
    if (this.temp) this.svg.append(this.temp);
  }

  showTemp(a: Point, b: Point): void {
    this.temp ??= path("", "fu-temp");
    this.temp.setAttribute("d", wirePath(a, b));
    if (!this.temp.isConnected) this.svg.append(this.temp);
  }

  hideTemp(): void {
    this.temp?.remove();
    this.temp = null;
  }
}
