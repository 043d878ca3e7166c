// The wires as SVG curves under the nodes, measured from the port dots on screen. Each wire keeps
// where its ends sit on their nodes, so a moved node's wires follow it without measuring anything.
import type { FusionNode, FusionWire } from "./graph_model";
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

interface DrawnWire {
  line: SVGPathElement;
  band: SVGPathElement;
  from: FusionNode;
  to: FusionNode;
  /** The ends' places relative to their nodes' corners. */
  out: Point;
  in: Point;
}

export class WireLayer {
  private temp: SVGPathElement | null = null;
  /** The drawn wires at each node they touch. */
  private readonly atNode = new Map<FusionNode, DrawnWire[]>();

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
  draw(wires: readonly FusionWire[], nodes: readonly FusionNode[]): void {
    // One pass over the dots and one layout, not a search of the page per wire end.
    const dots = new Map<string, HTMLElement>();
    for (const dot of this.world.querySelectorAll<HTMLElement>(".fu-dot")) {
      const side = dot.classList.contains("out") ? "out" : "in";
      dots.set(`${side} ${dot.dataset.node} ${dot.dataset.port}`, dot);
    }
    const byId = new Map(nodes.map((n) => [n.id, n]));
    const drawn: SVGElement[] = [];
    this.atNode.clear();
    for (const [index, wire] of wires.entries()) {
      const outDot = dots.get(`out ${wire.from} ${wire.fromPort}`);
      const inDot = dots.get(`in ${wire.to} ${wire.toPort}`);
      const from = byId.get(wire.from);
      const to = byId.get(wire.to);
      if (!outDot || !inDot || !from || !to) continue;
      const a = this.toWorld(outDot.getBoundingClientRect());
      const b = this.toWorld(inDot.getBoundingClientRect());
      const d = wirePath(a, b);
      const line = path(d, "fu-wire");
      line.style.stroke = KIND_COLOURS[(outDot.dataset.kind as PortKind | undefined) ?? "media"];
      const band = path(d, "fu-band");
      band.dataset.wire = String(index);
      drawn.push(line, band);
      const entry = {
        line,
        band,
        from,
        to,
        out: { x: a.x - from.x, y: a.y - from.y },
        in: { x: b.x - to.x, y: b.y - to.y },
      };
      for (const node of new Set([from, to])) this.atNode.set(node, [...(this.atNode.get(node) ?? []), entry]);
    }
    this.svg.replaceChildren(...drawn);
    if (this.temp) this.svg.append(this.temp);
  }

  /** Moves the wires of a node that moved; the rest stay as they are. */
  follow(node: FusionNode): void {
    for (const wire of this.atNode.get(node) ?? []) {
      const a = { x: wire.from.x + wire.out.x, y: wire.from.y + wire.out.y };
      const b = { x: wire.to.x + wire.in.x, y: wire.to.y + wire.in.y };
      const d = wirePath(a, b);
      wire.line.setAttribute("d", d);
      wire.band.setAttribute("d", d);
    }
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
