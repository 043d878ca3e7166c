// One node of the graph as DOM: head, ports, parameter editors, the Output preview and the note.
import { el } from "../../ui/el";
import { NumberField } from "../../ui/number_field";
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

type TextEditor = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

function textEditor(spec: Exclude<ParamSpec, { editor: "number" }>, current: string): TextEditor {
  switch (spec.editor) {
    case "area": {
      const area = el("textarea", { rows: 3, spellcheck: "false" });
      area.value = current;
      return area;
    }
    case "select": {
      const select = el(
        "select",
        {},
        spec.options.map(([v, label]) => el("option", { value: v }, [label])),
      );
      select.value = current;
      return select;
    }
    case "file": {
      const field = el("input", { type: "text", list: "fu-lib", placeholder: "render_001.png", spellcheck: "false" });
      field.value = current;
      return field;
    }
  }
}

function paramRow(node: FusionNode, p: ParamSpec, onParam: OnParam): HTMLElement {
  const current = node.params[p.id] ?? p.default;
  if (p.editor === "number") {
    const input = el("input");
    // The field's note goes below its row, inside the wrap.
    const wrap = el("div", {}, [el("label", { class: "fu-param" }, [el("span", {}, [p.label]), input])]);
    const kept = typeof current === "number" ? current : p.default;
    const rule = { min: p.min, max: p.max, whole: p.whole };
    new NumberField(input, rule, p.label, kept, (value) => onParam(node, p.id, value ?? kept));
    return wrap;
  }
  const field = textEditor(p, String(current));
  field.addEventListener("input", () => onParam(node, p.id, field.value));
  return el("label", { class: "fu-param" }, [el("span", {}, [p.label]), field]);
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
  const params = (spec?.params ?? []).map((p) => paramRow(node, p, onParam));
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
