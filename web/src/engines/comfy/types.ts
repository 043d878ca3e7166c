// Shapes of the ComfyUI engine's two workflow formats and of its node descriptions, as far as we read them.

export type NodeId = number | string;

export interface UiInput {
  name: string;
  type?: string;
  link?: number | null;
  widget?: { name?: string };
  [key: string]: unknown;
}

export interface UiOutput {
  name?: string;
  type?: string;
  links?: number[] | null;
  [key: string]: unknown;
}

export type WidgetValues = unknown[] | Record<string, unknown>;

export interface UiNode {
  id: NodeId;
  type: string;
  title?: string;
  mode?: number;
  inputs?: UiInput[];
  outputs?: UiOutput[];
  widgets_values?: WidgetValues | null;
  [key: string]: unknown;
}

/** [link id, origin node id, origin slot, target node id, target slot, type] */
export type LinkArray = [number, NodeId, number, NodeId, number, string];

export interface LinkRecord {
  id: number;
  origin_id: NodeId;
  origin_slot: number;
  target_id: NodeId;
  target_slot: number;
  type: string;
}

export type UiLink = LinkArray | LinkRecord;

export interface SubgraphInput {
  name: string;
  type?: string;
  linkIds?: number[];
}

export interface SubgraphDefinition {
  id: string;
  nodes?: UiNode[];
  links?: UiLink[];
  inputs?: SubgraphInput[];
}

/** The nodes and links of a workflow: all that conversion and analysis look at. */
export interface WorkflowGraph {
  nodes: UiNode[];
  links: UiLink[];
}

export interface UiWorkflow extends WorkflowGraph {
  definitions?: { subgraphs?: SubgraphDefinition[] };
  [key: string]: unknown;
}

export type ApiLink = [string, number];

export interface ApiNode {
  class_type: string;
  inputs: Record<string, unknown>;
  _meta: { title: string };
}

export type ApiPrompt = Record<string, ApiNode>;

/** [type, options?]; the type is a list of choices, a connection type, a widget type or "A,B". */
export type InputSpec = [unknown, Record<string, unknown>?] | unknown[];

export interface NodeInfo {
  input?: { required?: Record<string, InputSpec>; optional?: Record<string, InputSpec> };
  output_node?: boolean;
  python_module?: string;
  [key: string]: unknown;
}

/** How conversion and analysis learn about node types; answers nothing for unknown types. */
export type NodeInfoLookup = (type: string) => Promise<NodeInfo | undefined>;

export const VIRTUAL_NODE_TYPES: ReadonlySet<string> = new Set([
  "MarkdownNote",
  "Note",
  "Reroute",
  "PrimitiveNode",
  "GetNode",
  "SetNode",
]);

export const MODE_MUTED = 2;
export const MODE_BYPASSED = 4;

export function isActive(node: UiNode): boolean {
  return node.mode !== MODE_MUTED && node.mode !== MODE_BYPASSED;
}

export function normalizeLink(link: UiLink): LinkArray {
  if (Array.isArray(link)) return link;
  return [link.id, link.origin_id, link.origin_slot, link.target_id, link.target_slot, link.type];
}
