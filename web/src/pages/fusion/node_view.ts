// One node of the graph as DOM: head, ports, parameter editors, the Output preview and the note.
import { el } from "../../ui/el";
import type { FusionNode, ParamValue } from "./graph_model";
import { KIND_COLOURS, nodeType, type ParamSpec, type PortSpec } from "./node_types";
import type { NodeRunState } from "./fusion_values";

export const NODE_WIDTH = 224;
export const PREVIEW_EMPTY = "Result appears here";

export type OnParam = (node: FusionNode, id: string, value: ParamValue) => void;

/** A port is a control of its own: Enter on an output, then on an input, wires them. */
function portDot(node: FusionNode, name: string, port: PortSpec, side: "in" | "out"): HTMLElement {
  const dot = el("span", {
    class: `fu-dot ${side}`,
    "data-node": node.id,
    "data-port": port.id,
    "data-kind": port.kind,
    title: `${port.label} (${port.kind})`,
    role: "button",
    tabindex: 0,
    "aria-label": `${name}, ${side === "in" ? "input" : "output"} ${port.label}`,
  });
  dot.style.background = KIND_COLOURS[port.kind];
  return dot;
}

function editor(
  spec: ParamSpec,
  value: ParamValue | undefined,
): HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement {
  const current = value ?? spec.default;
  switch (spec.editor) {
    case "area": {
      const area = el("textarea", { rows: 3, spellcheck: "false" });
      area.value = String(current);
      return area;
    }
    case "select": {
      const select = el(
        "select",
        {},
        spec.options.map(([v, label]) => el("option", { value: v }, [label])),
      );
      select.value = String(current);
      return select;
    }
    case "number": {
      const field = el("input", { type: "number", min: spec.min, max: spec.max, step: "any" });
      field.value = String(current);
      return field;
    }
    case "file": {
      const field = el("input", { type: "text", list: "fu-lib", placeholder: "render_001.png", spellcheck: "false" });
      field.value = String(current);
      return field;
    }
  }
}

/** `name`, shown in the head, tells the node from others of its type; the node takes the focus a deletion leaves. */
export function nodeView(node: FusionNode, name: string, onParam: OnParam): HTMLElement {
  const spec = nodeType(node.type);
  const accent = el("i", { class: "fu-accent", "aria-hidden": "true" });
  accent.style.background = spec?.accent ?? "#7b7f88";
  const head = el("div", { class: "fu-head" }, [
    accent,
    el("span", { class: "fu-title" }, [name]),
    el("button", { type: "button", class: "fu-del", "aria-label": `Delete node ${name}`, title: "Delete node" }, ["×"]),
  ]);
  const ports = el("div", { class: "fu-ports" }, [
    ...(spec?.inputs ?? []).map((p) => el("div", { class: "fu-port-row in" }, [portDot(node, name, p, "in"), p.label])),
    ...(spec?.output
      ? [el("div", { class: "fu-port-row out" }, [spec.output.label, portDot(node, name, spec.output, "out")])]
      : []),
  ]);
  const params = (spec?.params ?? []).map((p) => {
    const field = editor(p, node.params[p.id]);
    field.addEventListener("input", () => {
      onParam(node, p.id, p.editor === "number" ? Number(field.value) : field.value);
    });
    return el("label", { class: "fu-param" }, [el("span", {}, [p.label]), field]);
  });
  const body: Node[] = [head, ports, ...params];
  if (node.type === "output") body.push(el("div", { class: "fu-preview" }, [PREVIEW_EMPTY]));
  if (!spec) body.push(el("p", { class: "fu-unknown" }, ["This node type is not known here."]));
  body.push(el("p", { class: "fu-note", hidden: true }));
  const view = el(
    "div",
    { class: "fu-node", "data-id": node.id, role: "group", "aria-label": name, tabindex: -1 },
    body,
  );
  view.style.left = `${node.x}px`;
  view.style.top = `${node.y}px`;
  view.style.width = `${NODE_WIDTH}px`;
  return view;
}

const STATES: readonly NodeRunState[] = ["idle", "running", "done", "error"];

export function showNodeState(view: HTMLElement, state: NodeRunState, note: string): void {
  for (const s of STATES) view.classList.toggle(`is-${s}`, s === state);
  const line = view.querySelector<HTMLElement>(".fu-note");
  if (!line) return;
  line.textContent = note;
  line.hidden = note === "";
}

/** Stops and lets go of a preview's media before its node is dropped or shows a new result. */
export function releasePreview(view: HTMLElement): void {
  for (const media of view.querySelectorAll<HTMLMediaElement>(".fu-preview video")) {
    media.pause();
    media.removeAttribute("src");
    media.load();
  }
}

export function showPreview(view: HTMLElement, url: string, name: string, video: boolean): void {
  const box = view.querySelector<HTMLElement>(".fu-preview");
  if (!box) return;
  releasePreview(view);
  let media: HTMLElement;
  if (video) {
    const player = el("video", { loop: true, controls: true, playsinline: true });
    player.muted = true;
    player.src = url;
    void player.play().catch(() => undefined);
    media = player;
  } else {
    const image = el("img", { alt: name });
    image.src = url;
    media = image;
  }
  box.replaceChildren(media);
  box.classList.add("has-result");
}
