// Reading and writing a node's widget values by widget name.
import { alignWidgetValues, listNodeInputs, specOptions } from "../engines/comfy/node_inputs";
import { nodeInfoOrNone } from "../engines/comfy/node_info";
import { type NodeInfoLookup, type UiNode } from "../engines/comfy/types";
import { isRecord } from "../core/is_record";

/** The widget's position in the node's saved list; -1 when the type is unknown or has no such widget. */
export async function widgetIndex(
  node: UiNode,
  name: string,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<number> {
  const info = await lookup(node.type);
  if (!info) return -1;
  let list: unknown[] = [];
  if (Array.isArray(node.widgets_values)) {
    list = alignWidgetValues(info, node.widgets_values, node);
    node.widgets_values = list;
  }
  const input = listNodeInputs(info, list, node).find((i) => i.name === name);
  return input?.widget && input.slot !== null ? input.slot : -1;
}

export async function setWidgetValue(
  node: UiNode,
  name: string,
  value: unknown,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<boolean> {
  const wv = node.widgets_values;
  if (isRecord(wv)) {
    wv[name] = value;
    return true;
  }
  const at = await widgetIndex(node, name, lookup);
  if (at < 0) return false;
  const list = Array.isArray(node.widgets_values) ? node.widgets_values : (node.widgets_values = []);
  while (list.length < at) list.push(null);
  list[at] = value;
  return true;
}

export async function getWidgetValue(
  node: UiNode,
  name: string,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<unknown> {
  const wv = node.widgets_values;
  if (isRecord(wv)) return wv[name];
  const at = await widgetIndex(node, name, lookup);
  if (at < 0 || !Array.isArray(node.widgets_values)) return undefined;
  return node.widgets_values[at];
}

/** The value the engine gives a widget that the node has not saved: its type's default, if any. */
export async function widgetDefault(
  node: UiNode,
  name: string,
  lookup: NodeInfoLookup = nodeInfoOrNone,
): Promise<unknown> {
  const info = await lookup(node.type);
  if (!info) return undefined;
  const input = listNodeInputs(info, [], node).find((i) => i.name === name && i.widget);
  return input ? specOptions(input.spec)?.default : undefined;
}
